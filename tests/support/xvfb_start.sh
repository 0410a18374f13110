#!/usr/bin/env bash
# Starts a virtual X display (Xvfb) of its own and prints "NUMBER PID" once it
# answers; the caller ends it with kill PID. Tests that press keys with
# xdotool run side by side, so each must have a display no other run can
# answer: a number Xvfb picks itself (-displayfd) comes with no lock, and with
# several started at once one run's display could be another's server. A
# number given takes Xvfb's lock file /tmp/.XN-lock, which exactly one server
# gets; so a random number, until the lock names this Xvfb and the display
# answers. -noreset: the probe disconnecting would else reset the server just
# as the caller's first client connects.
#   xvfb_start.sh [WIDTHxHEIGHTxDEPTH]   (default 1024x768x24)
set -euo pipefail
screen=${1:-1024x768x24}
for attempt in $(seq 5); do
  number=$((200 + RANDOM % 800))
  # Its own session and no inherited output: it outlives this script, and a
  # caller reading our output sees its end when we exit.
  setsid Xvfb ":$number" -screen 0 "$screen" -nolisten tcp -noreset < /dev/null > /dev/null 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    if [ "$(tr -d ' \n' 2>/dev/null < "/tmp/.X$number-lock")" = "$pid" ] &&
      DISPLAY=:$number xdotool getdisplaygeometry > /dev/null 2>&1; then
      echo "$number $pid"
      exit 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
done
echo "xvfb_start.sh: no virtual display would start" >&2
exit 1
