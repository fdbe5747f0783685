#!/usr/bin/env bash
# The README's commands on a minimal Debian of each release we serve, as a newcomer's machine
# has it: each release made once by debootstrap (minbase) into build-releases/RELEASE, a fresh
# clone of this tree's HEAD put into it, then there the test command, both cross builds and the
# game started on an X server of its own. A developer's check of a change, not CI's: it needs
# root, debootstrap and Debian's archive, and takes about half an hour a release.
# usage: scripts/releases.sh [bookworm|trixie]...   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "scripts/releases.sh: run it as root (it makes chroots)" >&2; exit 2; }
releases=("$@")
[ ${#releases[@]} -gt 0 ] || releases=(bookworm trixie)
command -v debootstrap > /dev/null ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends debootstrap > /dev/null; }
top="$PWD"
mounted=()
unmount() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2> /dev/null || true
    done
    mounted=()
}
trap unmount EXIT
results=()
for release in "${releases[@]}"; do
    # Each release's X server a display of its own, so that two of these may run at once.
    case "$release" in
        bookworm) display=:71 ;;
        trixie) display=:72 ;;
        *) echo "usage: scripts/releases.sh [bookworm|trixie]..." >&2; exit 2 ;;
    esac
    root="$top/build-releases/$release"
    if [ ! -f "$root/.made" ]; then
        rm -rf "$root"
        debootstrap --variant=minbase "$release" "$root" http://deb.debian.org/debian
        touch "$root/.made"
    fi
    # What a running system gives its programs: processes, devices, shared memory, name lookup.
    for place in proc sys dev dev/pts dev/shm; do
        mkdir -p "$root/$place"
        mount --bind "/$place" "$root/$place"
        mounted+=("$root/$place")
    done
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    rm -rf "$root/root/trasa"
    git clone -q "$top" "$root/root/trasa"
    log="$top/build-releases/$release.log"
    echo "$release: the README's commands in $root (log: $log)"
    if chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 DISPLAY_OF_ITS_OWN="$display" bash -c '
        set -euo pipefail
        cd /root/trasa
        bash scripts/test.sh
        bash scripts/windows.sh
        bash scripts/web.sh
        # The game from its own command, on an X server of its own: it is still playing 20 s on.
        # The build comes first, so that those 20 s time the game, not its build.
        bash scripts/native.sh
        Xvfb "$DISPLAY_OF_ITS_OWN" -nolisten tcp -noreset & server=$!
        status=0
        DISPLAY="$DISPLAY_OF_ITS_OWN" timeout 20 bash scripts/play.sh || status=$?
        kill "$server"
        [ "$status" -eq 124 ] || { echo "scripts/play.sh ended with $status" >&2; exit 1; }
        echo "scripts/play.sh: the game still played after 20 s"
    ' > "$log" 2>&1; then
        results+=("$release: passed")
    else
        results+=("$release: FAILED (the end of $log below)")
        tail -n 40 "$log"
    fi
    unmount
done
printf '%s\n' "${results[@]}"
case "${results[*]}" in *FAILED*) exit 1 ;; esac
