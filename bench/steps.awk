# "step: milliseconds" lines of several runs -> the median of each step, in first-seen order.
# Used with median.awk.
{
  i = index($0, ": ")
  if (!i) next
  step = substr($0, 1, i - 1)
  if (!(step in n)) order[++k] = step
  values[step, ++n[step]] = substr($0, i + 2) + 0
}
END {
  for (i = 1; i <= k; i++) {
    s = order[i]
    for (j = 1; j <= n[s]; j++) x[j] = values[s, j]
    # A ratio ("a / b") keeps its decimals; milliseconds are whole.
    if (index(s, " / ")) printf "  %-40s %8.3f\n", s, median(x, n[s])
    else printf "  %-40s %8.0f\n", s, median(x, n[s])
  }
}
