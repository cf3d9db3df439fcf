# shellcheck shell=sh
# Copies files once more after the check of a merge's copies found them different from their source or unreadable:
# each source to the very path of its copy. Run as: sh -c "$(cat copy_again.sh)" sh LIST [TIMES]
#   LIST: a file of pairs of paths, SOURCE then DESTINATION, each ended by a NUL byte; its own path written with
#         printf %b octal escapes, as copy.sh takes its folders.
#   TIMES: --preserve=timestamps when the merge kept its files' times, a fixed word chosen by the program; else empty.
# Exit status: 0, or 123 from xargs when a cp failed.

list=$1 times=${2:-}

# As in copy.sh: whoever ends this shell ends every cp with it.
trap 'kill -KILL 0' TERM HUP INT

case $list in *\\*) list=$(printf '%b_' "$list"); list=${list%_} ;; esac

# xargs hands each pair to a cp of its own as two arguments; no name is ever read by a shell. -T: the destination is
# the copy's own path, never a folder to copy into. --remove-destination: the faulty copy goes first, so that a link
# put in its place is not written through and a copy that cannot be opened for writing is still replaced. The rule for
# existing files does not apply: the file there is the merge's own faulty copy, which -n and -u would keep.
# cp runs in the background, as in copy.sh, so that the shell acts on a signal at once. The times' option is split into
# words on purpose; it never comes from outside.
# shellcheck disable=SC2086
xargs -0 -n 2 cp -v --remove-destination $times -T -- <"$list" &
wait $! 2>/dev/null
