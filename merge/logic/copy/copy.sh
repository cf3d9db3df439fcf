# shellcheck shell=sh
# Merges every entry of a source folder whose name does not begin with a dot into a destination folder, with
# "cp -R -v". Run as: sh -c "$(cat copy.sh)" sh SOURCE DESTINATION [OPTIONS [ROOM [stdin INTO [NAME...]]]]
#   SOURCE, DESTINATION: bytes outside printable ASCII, and the backslash, written as printf %b octal escapes, since
#                        the arguments travel as UTF-8 and a name need not be;
#   OPTIONS: cp's options for files that already exist and for their times, fixed words chosen by the program (-u,
#            -n, --backup=numbered, --preserve=timestamps), separated by spaces; empty for none.
#   ROOM: the bytes of cp's command line that its names may take: the system's ARG_MAX less the environment, as the
#         program measured it, each string with its NUL and its pointer; empty: the script measures it itself.
#   stdin: this shell copies one share of a merge that several cp processes copy at once, in place of the source's
#          "*": the top-level entries NAME (escaped as the folders are), and then the entries whose whole paths
#          arrive on standard input, each ended by a NUL byte, into the destination's folder INTO (escaped; empty
#          for the destination itself).
# Exit status: cp's own (123 from xargs when a batch failed), or 3 the source is gone, 4 nothing to copy,
# 5 the destination is not a folder, 6 both are the same folder, 7 the destination lies inside the source.

src=$1 dst=$2 options=${3:-} room=${4:-} share=${5:-} into=${6:-}

# Whoever ends this shell ends the copy with it: a stop, or the program's own end, which reaches the shell as its
# parent-death signal. The whole group goes, the shell too. SIGKILL, since a cp just forked may not yet act on a
# milder signal: it still has the shell's handlers for a moment.
trap 'kill -KILL 0' TERM HUP INT

# Escapes are turned back into bytes; a path without any is taken as it is, which spares a subshell. The "_" keeps
# a trailing newline, which command substitution would strip.
case $src in *\\*) src=$(printf '%b_' "$src"); src=${src%_} ;; esac
case $dst in *\\*) dst=$(printf '%b_' "$dst"); dst=${dst%_} ;; esac
case $into in *\\*) into=$(printf '%b_' "$into"); into=${into%_} ;; esac

# Absolute, so that where the shell stands below changes nothing that cp is given.
case $src in /*) ;; *) src=$PWD/$src ;; esac
case $dst in /*) ;; *) dst=$PWD/$dst ;; esac

[ -d "$src" ] || exit 3
[ -d "$dst" ] || exit 5

# The kernel takes cp's names and its environment together up to ARG_MAX, each string with its NUL and a pointer:
# the environment counts twice for its pointers, and the margin covers cp's own words and what cd below adds to the
# environment (PWD, OLDPWD).
case $room in
'' | *[!0-9]*) room=$(($(getconf ARG_MAX) - $(env | wc -c) * 2 - 16384)) ;;
esac

# The folders may have changed since the program checked them. Judged by device and inode, so that neither a link
# nor a bind mount hides that the destination is the source or lies inside it: cp would copy the tree into itself.
# -ef is not in POSIX, but dash, Debian's sh, and bash both have it.
# shellcheck disable=SC3013
[ "$src" -ef "$dst" ] && exit 6
if cd -P -- "$dst" 2>/dev/null; then
    # The physical path holds no links, so each name cut off its end is a real parent.
    parent=$PWD
    while [ -n "$parent" ]; do
        parent=${parent%/*}
        # shellcheck disable=SC3013
        [ "${parent:-/}" -ef "$src" ] && exit 7
    done
fi

# A share: the names it was given, then those on standard input, which xargs reads from descriptor 3 since a command
# in the background gets /dev/null as its standard input. No name ever becomes command text. A failure of either cp
# is the share's.
# The options are split into words on purpose; they never come from outside.
# shellcheck disable=SC2086
if [ "$share" = stdin ]; then
    shift $(($# < 6 ? $# : 6))
    for name do
        shift
        case $name in *\\*) name=$(printf '%b_' "$name"); name=${name%_} ;; esac
        set -- "$@" "$src/$name"
    done
    failed=0
    if [ $# -gt 0 ]; then
        cp -R -v $options -t "$dst" -- "$@" &
        wait $! 2>/dev/null || failed=$?
    fi
    # The paths are not known here. xargs counts their bytes but not their pointers: it is given as much less as the
    # pointers of the shortest paths there can be would take, and tries again with fewer should a batch not fit.
    shortest=$((${#src} + ${#into} + 3))
    exec 3<&0
    xargs -0 -r -s $((room * shortest / (shortest + 8))) cp -R -v $options -t "$dst${into:+/$into}" -- <&3 3<&- &
    wait $! 2>/dev/null || failed=$?
    exit "$failed"
fi

# Names beginning with a dot stay behind, as the shell's glob leaves them out; an empty source leaves the glob as
# it stands.
set -- "$src"/*
[ -e "$1" ] || [ -L "$1" ] || exit 4

# One cp gets every name when they fit its command line; otherwise xargs hands them on in the glob's order, in
# batches near the limit, so that a flat folder costs one or two cp starts. printf is the shell's own, so no command
# line ever holds them all. Counted in bytes: a shell that knows the locale would count characters.
# cp runs in the background, as the shell's child: the shell then acts on a signal at once rather than after cp,
# and a stop can tell the shell's own writes from the copy's. The wait is quiet: the shell would report a cp ended by
# a signal as "Terminated", among cp's own errors.
# The options are split into words on purpose; they never come from outside.
locale_set=${LC_ALL+set} locale=${LC_ALL-}
LC_ALL=C IFS=
names="$*"
bytes=$((${#names} + $#))
names=
unset IFS
if [ -n "$locale_set" ]; then LC_ALL=$locale; else unset LC_ALL; fi
# shellcheck disable=SC2086
if [ $((bytes + $# * 8)) -le "$room" ]; then
    cp -R -v $options -t "$dst" -- "$@" &
else
    # xargs counts the bytes of the names, not their pointers: it is given as much less as the pointers take.
    printf '%s\0' "$@" | xargs -0 -s $((room * bytes / (bytes + $# * 8))) cp -R -v $options -t "$dst" -- &
fi
wait $! 2>/dev/null
