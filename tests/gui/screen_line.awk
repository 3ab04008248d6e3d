# Reads one or more grey images (plain PGM, "P2") of the same size, each a
# strip of a text pane that shows one line of dark glyphs on a light ground,
# and prints what is drawn where, in pixels within the strip:
#   band TOP BOTTOM     the rows of the first image that hold ink
#   ink FIRST LAST      the columns dark in every image: the glyphs
#   word START END      with -v words=N: the glyph columns of the first image
#                       cut into N words at the N-1 widest gaps
#   blink FIRST LAST    the columns dark in some images only: a blinking
#                       caret (no line when none was seen)
# A pixel darker than -v dark (default 140) is ink.
BEGIN { if (dark == "") dark = 140 }
{
  for (i = 1; i <= NF; ++i) {
    if ($i ~ /^#/) break
    token($i)
  }
}
function token(value) {
  if (field == 0) {  # the magic number starts an image
    if (value != "P2") { print "not a plain PGM image" > "/dev/stderr"; exit 2 }
    images++; field = 1; return
  }
  if (field == 1) { width = value; field = 2; return }
  if (field == 2) { height = value; field = 3; return }
  if (field == 3) { field = 4; at = 0; return }  # the maximum value
  pixel[images, int(at / width), at % width] = value + 0
  if (++at == width * height) field = 0
}
END {
  if (images == 0) exit 2
  top = -1
  for (y = 0; y < height; ++y) {
    inked = 0
    for (x = 0; x < width; ++x) if (pixel[1, y, x] < dark) inked = 1
    if (inked && top < 0) top = y
    if (!inked && top >= 0) break
  }
  if (top < 0) { print "no ink" > "/dev/stderr"; exit 1 }
  bottom = y - 1
  print "band", top, bottom
  first = -1; blinkFirst = -1
  for (x = 0; x < width; ++x) {
    seen = 0
    for (n = 1; n <= images; ++n) {
      darkHere = 0
      for (y = top; y <= bottom; ++y) if (pixel[n, y, x] < dark) darkHere = 1
      seen += darkHere
      if (n == 1) inFirst[x] = darkHere
    }
    if (seen == images) { if (first < 0) first = x; last = x }
    else if (seen > 0) { if (blinkFirst < 0) blinkFirst = x; blinkLast = x }
  }
  if (first >= 0) print "ink", first, last
  if (blinkFirst >= 0) print "blink", blinkFirst, blinkLast
  if (words > 0) splitWords()
}
function splitWords(    x, runs, gaps, g, best, k, cut, start) {
  # Runs of inked columns in the first image, and the gaps between them.
  runs = 0
  for (x = 0; x < width; ++x) {
    if (inFirst[x] && (x == 0 || !inFirst[x - 1])) runStart[++runs] = x
    if (inFirst[x]) runEnd[runs] = x
  }
  if (runs < words) { print "fewer glyph runs than words" > "/dev/stderr"; exit 1 }
  for (g = 1; g < runs; ++g) { gap[g] = runStart[g + 1] - runEnd[g]; isCut[g] = 0 }
  for (k = 1; k < words; ++k) {
    best = 0
    for (g = 1; g < runs; ++g) if (!isCut[g] && (best == 0 || gap[g] > gap[best])) best = g
    isCut[best] = 1
  }
  start = runStart[1]
  for (g = 1; g < runs; ++g) {
    if (isCut[g]) { print "word", start, runEnd[g]; start = runStart[g + 1] }
  }
  print "word", start, runEnd[runs]
}
