#!/bin/sh
# Runs a command and prints its output followed by "exit=<status>" (for checks on messages and
# exit statuses together).
"$@" 2>&1
echo "exit=$?"
