# Reads the stderr of one `tessaline join --timings` run and prints "case<TAB>label<TAB>seconds" for
# every line that names a stage and a time: "decode: 1.23 s", "join 450 ms", "encode 0.9s" and the like.
# Run as: awk -v c=CASE -f timings.awk job.err
BEGIN { OFS = "\t" }
{
  label = ""; secs = ""
  for (i = 1; i <= NF; i++) {
    f = $i
    if (f ~ /^[0-9]+(\.[0-9]+)?(ms|s)?$/) {
      unit = f; sub(/^[0-9.]+/, "", unit); sub(/(ms|s)$/, "", f)
      if (unit == "" && i < NF && ($(i + 1) ~ /^(ms|s)[,;)]?$/)) unit = substr($(i + 1), 1, 1) == "m" ? "ms" : "s"
      secs = unit == "ms" ? f / 1000 : f
      break
    }
    label = label (label == "" ? "" : " ") f
  }
  sub(/[:=]+$/, "", label)
  if (label != "" && secs != "" && label ~ /^[A-Za-z]/) print c, label, secs
}
