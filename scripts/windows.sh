#!/usr/bin/env bash
# Build the Windows program: trasa.exe, trasa-setup.exe and trasa-windows.zip in
# build-windows/game (scripts/cross.sh).
exec bash "$(dirname "$0")/cross.sh" windows "$@"
