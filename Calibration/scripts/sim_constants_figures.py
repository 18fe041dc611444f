# The closure figure of make-sim-constants.sh's pass C: per view, the through-going muons'
# PECorr/cm along the cell relative to its mean over the bins, and the calibrated over the true
# deposit of the same hits, against the far end ... readout end of the cell (ConstantsClosure's
# figures file), with the 3 % flatness band. Plain SVG, no plotting library.
#   sim_constants_figures.py CLOSURE_TXT TITLE OUT_SVG
import sys

src, title, dst = sys.argv[1], sys.argv[2], sys.argv[3]
rows = [l.split() for l in open(src) if l.strip()]
W, H, X0, Y0, PW, PH = 800, 500, 80, 50, 640, 400
YLO, YHI = 0.90, 1.10


def px(f):
    return X0 + f * PW


def py(v):
    return Y0 + (YHI - min(max(v, YLO), YHI)) / (YHI - YLO) * PH


out = ['<?xml version="1.0" encoding="UTF-8"?>',
       '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
       'font-family="Helvetica, Arial, sans-serif">' % (W, H, W, H),
       '<title>%s</title>' % title,
       '<rect x="0" y="0" width="%d" height="%d" fill="#ffffff"/>' % (W, H),
       '<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#000000"/>' % (X0, Y0, PW, PH)]
for v in (0.90, 0.95, 1.00, 1.05, 1.10):
    out.append('<text x="%d" y="%.1f" font-size="11" text-anchor="end">%.2f</text>' % (X0 - 4, py(v) + 4, v))
for f in (0, 0.25, 0.5, 0.75, 1):
    out.append('<text x="%.1f" y="%d" font-size="11" text-anchor="middle">%g</text>' % (px(f), Y0 + PH + 14, f))
for v, dash in ((0.97, "4,4"), (1.03, "4,4"), (1.0, "1,3")):
    out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#888888" stroke-dasharray="%s"/>' %
               (X0, py(v), X0 + PW, py(v), dash))
out.append('<text x="%d" y="%d" font-size="14" text-anchor="middle">%s</text>' % (X0 + PW / 2, Y0 - 12, title))
out.append('<text x="%d" y="%d" font-size="12" text-anchor="end">position along the cell (0 far end, 1 readout)</text>'
           % (X0 + PW, Y0 + PH + 30))
out.append('<text transform="translate(30,%d) rotate(-90)" font-size="12" text-anchor="end">ratio</text>' % Y0)
series = [(0, 3, "#1f77b4", "X view PECorr/cm / mean"), (1, 3, "#d62728", "Y view PECorr/cm / mean"),
          (0, 5, "#2ca02c", "X view calibrated / true deposit"), (1, 5, "#9467bd", "Y view calibrated / true deposit")]
for k, (view, col, colour, label) in enumerate(series):
    pts = [(float(r[2]), float(r[col])) for r in rows if int(r[0]) == view and float(r[col]) > 0]
    if pts:
        out.append('<path d="%s" fill="none" stroke="%s" stroke-width="1.5"/>' %
                   (" ".join(("M" if i == 0 else "L") + "%.1f,%.1f" % (px(f), py(v)) for i, (f, v) in enumerate(pts)),
                    colour))
        for f, v in pts:
            out.append('<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (px(f), py(v), colour))
    out.append('<text x="%d" y="%d" font-size="12" fill="%s">%s</text>' % (X0 + 12, Y0 + 18 + 16 * k, colour, label))
out.append('</svg>')
open(dst, "w").write("\n".join(out) + "\n")
