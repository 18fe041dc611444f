# Checks a status-page data file byte for byte: the header, 384 lines of 896 codes (895 commas,
# "," after every line but the last), the closing line, and the code of every (plane, cell);
# codes not listed must be 0.  check_states.py FILE DETECTOR plane,cell,code ...
import sys

path, det = sys.argv[1], sys.argv[2]
codes = {}
for arg in sys.argv[3:]:
    p, c, v = (int(x) for x in arg.split(","))
    codes[(p, c)] = v
expected = ["states['%s'] = [\n" % det]
for c in range(384):
    line = "[" + ",".join(str(codes.get((p, c), 0)) for p in range(896)) + "]"
    expected.append(line + (",\n" if c < 383 else "\n"))
expected.append("];\n")
got = open(path, "rb").read()
if got != "".join(expected).encode():
    lines = got.decode().splitlines(keepends=True)
    for i, (a, b) in enumerate(zip(lines, expected)):
        if a != b:
            print("line %d differs" % (i + 1))
            break
    else:
        print("length differs: %d lines, expected %d" % (len(lines), len(expected)))
    sys.exit(1)
print("ok")
