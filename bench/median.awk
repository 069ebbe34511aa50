# median(values, n): the middle of n numbers held in values[1..n] (the mean of the two middle ones
# when n is even). Plain awk (Debian's default is mawk: no asort), insertion sort on a copy.
function median(values, n,   s, i, j, x) {
  for (i = 1; i <= n; i++) {
    x = values[i]
    for (j = i - 1; j >= 1 && s[j] > x; j--) s[j + 1] = s[j]
    s[j + 1] = x
  }
  if (n == 0) return ""
  return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
}
