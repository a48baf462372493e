class Error(OSError):
    """A picture that could not be recognised, shown or made, with the command line's message.

    ``kind`` says which: "not-a-picture", "unreadable", "refused" (a request that cannot be
    done), "failed" (the reader or writer refused the picture) or "internal".
    """

    def __init__(self, message, kind="failed"):
        super().__init__(message)
        self.message = message
        self.kind = kind

    def __str__(self):
        return self.message

    def __reduce__(self):
        return (type(self), (self.message, self.kind))


class MavrokWarning(UserWarning):
    """Shown or made, but not as asked: the command line's warning."""
