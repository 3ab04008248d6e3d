# Sourced by the benchmark scripts: the peers' scripts made from a
# dictionary, and the checks that outputs agree. Needs $work, a scratch
# folder, and bench/lib/timing.sh.

# The peers' scripts from a dictionary: lines split at the first " - ",
# lines without a key left out (they never convert anything).
perl_script() {
  perl -ne 's/\r?\n\z//; my $i = index($_, " - "); next if $i <= 0;
    my ($k, $r) = (substr($_, 0, $i), substr($_, $i + 3));
    $k =~ s/([\\\/])/\\$1/g; $r =~ s/([\\\/\$\@])/\\$1/g;
    print "s/\\Q$k\\E/$r/gi;\n";' "$1"
}
perl_script_utf8() {
  echo "use utf8;"
  perl_script "$1"
}
sed_script() {
  perl -ne 's/\r?\n\z//; my $i = index($_, " - "); next if $i <= 0;
    my ($k, $r) = (substr($_, 0, $i), substr($_, $i + 3));
    $k =~ s/([\\\/.*\[\]^\$])/\\$1/g; $r =~ s/([\\\/&])/\\$1/g;
    print "s/$k/$r/gI\n";' "$1"
}

# measure NAME RUNS OUTPUT COMMAND...: the median seconds and the peak KB of
# RUNS runs into seconds[NAME] and memory[NAME] (one run when the first takes
# over ten seconds). OUTPUT keeps what the command printed.
measure() {
  local name=$1 count=$2 output=$3; shift 3
  qem_time_runs "$count" "$output" "$@"
  seconds[$name]=$(awk -v us="$qem_median_us" 'BEGIN {printf "%.4f", us / 1e6}')
  memory[$name]=$qem_peak_kb
}

# same_output A B WHAT: notes in $failed that A and B differ.
same_output() {
  if ! cmp -s "$1" "$2"; then
    echo "OUTPUT DIFFERS: $3 ($(cmp "$1" "$2" 2>&1 | head -n 1))" >&2
    failed=1
  fi
}

# run_peers TAG MODE TEXT DICTIONARY ICONV-NAME OURS: perl and sed on the
# same work into seconds[TAG/perl] and seconds[TAG/sed], their outputs
# checked against OURS. MODE: bytes (under LC_ALL=C), utf8 (the text is
# UTF-8: the peers in C.UTF-8), iconv (the peers on the text converted to
# UTF-8 from ICONV-NAME, their outputs converted back). Needs peer_runs.
run_peers() {
  local tag=$1 mode=$2 text=$3 dic=$4 name=$5 ours=$6 peer
  if [ "$mode" = bytes ]; then
    perl_script "$dic" >"$work/script.pl"
    sed_script "$dic" >"$work/script.sed"
    measure "$tag/perl" $peer_runs "$work/perl.out" perl -p "$work/script.pl" "$text"
    measure "$tag/sed" $peer_runs "$work/sed.out" sed -f "$work/script.sed" "$text"
  else
    local text8=$text dic8=$dic
    if [ "$mode" = iconv ]; then
      text8=$work/text8 dic8=$work/dic8
      iconv -f "$name" -t UTF-8 "$text" >"$text8"
      iconv -f "$name" -t UTF-8 "$dic" >"$dic8"
    fi
    perl_script_utf8 "$dic8" >"$work/script.pl"
    sed_script "$dic8" >"$work/script.sed"
    LC_ALL=C.UTF-8 measure "$tag/perl" $peer_runs "$work/perl.out" perl -CSD -p "$work/script.pl" "$text8"
    LC_ALL=C.UTF-8 measure "$tag/sed" $peer_runs "$work/sed.out" sed -f "$work/script.sed" "$text8"
    if [ "$mode" = iconv ]; then
      for peer in perl sed; do
        iconv -f UTF-8 -t "$name" "$work/$peer.out" >"$work/$peer.back"
        mv "$work/$peer.back" "$work/$peer.out"
      done
    fi
  fi
  same_output "$ours" "$work/perl.out" "$tag perl"
  same_output "$ours" "$work/sed.out" "$tag sed"
  rm -f "$work/perl.out" "$work/sed.out"
}

# The commit and the machine a table was measured on.
bench_stamp() {
  local commit cpu
  commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
  git diff --quiet HEAD 2>/dev/null || commit+=" (with uncommitted changes)"
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  echo "commit $commit, $(date -u +%Y-%m-%d), $(nproc) cores ($(uname -m), ${cpu:-unknown CPU})"
}
