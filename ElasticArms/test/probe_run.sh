#!/bin/sh
# spring_fit_probe in the working directory: exit 0, the six announcements on standard error,
# each closed by "done.", and the minimiser's "E [th1,ph1] [th2,ph2] (x,y,z)" on standard output.
probe=$1
"$probe" >stdout.txt 2>stderr.txt; status=$?
cat stdout.txt stderr.txt
[ "$status" -eq 0 ] || { echo "FAILED: exit status $status"; exit 1; }
for t in "Two track test 1" "Two track test 2" "Two track test 3" "Two track test 4" "Minimizer test" "Beta test"; do
  grep -Fxq "$t...done." stderr.txt || { echo "FAILED: stderr lacks \"$t...done.\""; exit 1; }
done
num='-\{0,1\}[0-9][0-9.e+-]*'
grep -q "^$num \[$num,$num\] \[$num,$num\] ($num,$num,$num)\$" stdout.txt || { echo "FAILED: no fit line"; exit 1; }
[ "$(wc -l <stdout.txt)" -eq 1 ] || { echo "FAILED: more than the fit line on stdout"; exit 1; }
