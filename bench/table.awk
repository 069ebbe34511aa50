# Turns measurements.tsv (case, who, run, wall_s, cpu_s, maxrss_kib, tree_peak_kib) into the table of
# medians and the run-by-run ratios of the job to each other contender: the floor (the one encode the
# job cannot avoid), the sequential pipeline, ImageMagick and, when measured, the build before.
# Run as: awk -f median.awk -f table.awk measurements.tsv
BEGIN { FS = "\t"; split("wall cpu proc tree", metric, " ") }
NR == 1 { next }
{
  c = $1; w = $2; r = $3
  if (!(c in seen)) { seen[c] = 1; cases[++ncases] = c }
  v[c, w, r, "wall"] = $4; v[c, w, r, "cpu"] = $5
  v[c, w, r, "proc"] = $6 / 1024; v[c, w, r, "tree"] = ($7 == "n/a") ? "n/a" : $7 / 1024
  if (!((c, w, r) in have)) { have[c, w, r] = 1; runs[c, w]++ }
  if (r > maxrun) maxrun = r
}
# Median of one metric over the runs of one case and contender; n/a when any run lacks it.
function med(c, w, m,   r, n, vals) {
  n = 0
  for (r = 1; r <= maxrun; r++) {
    if (!((c, w, r) in have)) continue
    if (v[c, w, r, m] == "n/a") return "n/a"
    vals[++n] = v[c, w, r, m]
  }
  return median(vals, n)
}
# Median of the ratios job/other, run i of the job with run i of the other.
function ratio(c, other, m,   r, n, vals) {
  n = 0
  for (r = 1; r <= maxrun; r++) {
    if (!((c, "job", r) in have) || !((c, other, r) in have)) continue
    if (v[c, "job", r, m] == "n/a" || v[c, other, r, m] == "n/a") return "n/a"
    if (v[c, other, r, m] + 0 == 0) return "n/a"
    vals[++n] = v[c, "job", r, m] / v[c, other, r, m]
  }
  return n ? median(vals, n) : "n/a"
}
# A figure right-aligned in its column, or n/a.
function num(x, width, decimals) {
  return x == "n/a" || x == "" ? sprintf("%" width "s", "n/a") : sprintf("%" width "." decimals "f", x)
}
END {
  label["lr"] = "full size, left-right (set 1)"
  label["ud"] = "full size, up-down (set 2)"
  label["r50"] = "--reduce 50, left-right (set 1)"
  label["h12"] = "--across 4 --gap 8 --align center (set 1)"
  nwho = split("job before floor sequential magick joiner", who, " ")
  name["job"] = "tessaline"; name["before"] = "before"; name["floor"] = "floor (encode)"
  name["sequential"] = "sequential"; name["magick"] = "ImageMagick"; name["joiner"] = "joiner + encode"
  label["tiles"] = "8,000 noise tiles of 32 x 32, --across 100"
  label["t2k"] = "the first 2,000 of them, --across 100"
  print "Medians (wall and CPU in seconds; peak memory in MiB: largest single process, whole tree)"
  printf "%-5s %-16s %8s %8s %10s %10s\n", "case", "who", "wall", "CPU", "peak proc", "peak tree"
  for (i = 1; i <= ncases; i++) {
    c = cases[i]
    for (k = 1; k <= nwho; k++) {
      w = who[k]
      if (!runs[c, w]) continue
      printf "%-5s %-16s %s %s %s %s\n", c, name[w], num(med(c, w, "wall"), 8, 3),
        num(med(c, w, "cpu"), 8, 3), num(med(c, w, "proc"), 10, 1), num(med(c, w, "tree"), 10, 1)
    }
  }
  print ""
  print "Ratios, median of run-by-run ratios (below 1: tessaline needs less)"
  printf "%-5s %-25s %8s %8s %10s %10s\n", "case", "", "wall", "CPU", "peak proc", "peak tree"
  for (i = 1; i <= ncases; i++) {
    c = cases[i]
    for (k = 2; k <= nwho; k++) {
      o = who[k]
      if (!runs[c, o] || !runs[c, "job"]) continue
      printf "%-5s %-25s %s %s %s %s\n", c, "tessaline/" name[o], num(ratio(c, o, "wall"), 8, 2),
        num(ratio(c, o, "cpu"), 8, 2), num(ratio(c, o, "proc"), 10, 2), num(ratio(c, o, "tree"), 10, 2)
    }
  }
  print ""
  for (i = 1; i <= ncases; i++) print "  " cases[i] ": " label[cases[i]]
  print "  floor (encode): the joined picture, raw (PAM), through cwebp -mt: the one encode a join cannot avoid"
  print "  sequential: one dwebp per picture to PNG, then cwebp of the joined PNG, one after another"
  print "  joiner + encode: the joiner decoding the tiles itself, then cwebp -mt, without the job around them"
}
