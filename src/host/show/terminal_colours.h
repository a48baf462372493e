#pragma once
#include <string>
#include <string_view>

// Whether a terminal shows 24-bit colour when its environment does not say so (COLORTERM unset,
// a TERM without direct colour): tmux by the features of its client, any other terminal by its
// answer to a colour query.
namespace host {

// Does a DECRQSS answer for the graphic rendition hold the 24-bit colour that was set before the
// query (1, 2, 3), in either the ; or the : form?
bool answer_keeps_true_colour(std::string_view answer);

// Does tmux's list of client features (#{client_termfeatures}: "256,RGB,title") hold RGB or Tc?
bool features_have_true_colour(std::string_view features);

// Sets a 24-bit colour, asks the terminal on out_fd for the rendition it holds (DECRQSS) and
// for its attributes (DA1, which every terminal answers, so that an answer without the first
// ends the wait at once), reads the answers from in_fd (a terminal in raw mode) for at most
// timeout_ms, and puts the rendition back. Bytes that belong to neither answer (keys typed
// meanwhile) go to *other.
bool terminal_answers_true_colour(int in_fd, int out_fd, int timeout_ms, std::string* other);

// The client features of the tmux server this process runs under (TMUX set), asked with a
// bounded wait; "" when there is none or it does not answer in time.
std::string tmux_client_features(int timeout_ms);

}  // namespace host
