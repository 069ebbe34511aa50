# Reads "case<TAB>label<TAB>seconds" rows (one per run) and prints the median of each stage per case.
# Run as: awk -f median.awk -f timings-table.awk
BEGIN { FS = "\t" }
{
  c = $1; l = $2
  if (!(c in seenc)) { seenc[c] = 1; cases[++ncases] = c }
  if (!(l in seenl)) { seenl[l] = 1; labels[++nlabels] = l }
  n[c, l]++; v[c, l, n[c, l]] = $3
}
END {
  if (!nlabels) { print "tessaline --timings: nothing recognisable on stderr"; exit }
  print "tessaline --timings, median seconds per stage"
  printf "%-24s", "stage"; for (i = 1; i <= ncases; i++) printf " %8s", cases[i]; print ""
  for (j = 1; j <= nlabels; j++) {
    l = labels[j]; printf "%-24s", l
    for (i = 1; i <= ncases; i++) {
      c = cases[i]
      if (!n[c, l]) { printf " %8s", "-"; continue }
      delete vals
      for (r = 1; r <= n[c, l]; r++) vals[r] = v[c, l, r]
      printf " %8.3f", median(vals, n[c, l])
    }
    print ""
  }
}
