#!/usr/bin/env bash
# Kills batch conversions at random moments, ROUNDS times (default 500), and checks after each
# that every target holds its old contents or the whole new file; the CI run does 25 rounds.
# Usage: scripts/kill-conversions.sh [ROUNDS [BUILD]]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-500}
build=${2:-build}
MAVROK_KILL_ROUNDS=$rounds "$build/e2e_tests" \
  --gtest_filter='Faults.AConversionKilledAtAnyMomentLeavesTheOldFileOrTheWholeNewOne'
