# Checks atten_fit's pooled fits against the fixture's attenuation lengths: each view's lambda
# within 3 % or 4 fit errors (the larger), and a fit quality far below 0.2.
#   check_lambda.py FIT_OUTPUT LAMBDA_X LAMBDA_Y
import re
import sys

text = open(sys.argv[1]).read()
truth = {0: float(sys.argv[2]), 1: float(sys.argv[3])}
found = {}
for m in re.finditer(r"view (\d+): lambda = ([-\d.e+]+) \+/- ([-\d.e+]+) cm, .*chisq = ([-\d.e+]+), (\d+) hits", text):
    found[int(m.group(1))] = (float(m.group(2)), float(m.group(3)), float(m.group(4)), int(m.group(5)))
failures = 0
for view, lam0 in truth.items():
    if view not in found:
        print("view %d: no fit" % view)
        failures += 1
        continue
    lam, err, chisq, n = found[view]
    tol = max(0.03 * lam0, 4 * err)
    ok = abs(lam - lam0) <= tol and chisq < 0.05
    print("view %d: lambda %.2f +/- %.2f cm (fixture %.0f, off by %.2f %%), chisq %.2g, %d hits: %s"
          % (view, lam, err, lam0, 100 * (lam - lam0) / lam0, chisq, n, "ok" if ok else "FAIL"))
    failures += not ok
sys.exit(failures)
