#!/usr/bin/env bash
# Build the web page in build-web/, and with "serve" play it at http://127.0.0.1:8000/
# (scripts/cross.sh).
exec bash "$(dirname "$0")/cross.sh" web "$@"
