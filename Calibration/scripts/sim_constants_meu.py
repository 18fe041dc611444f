# The scale file of the fitted constants: abs_scale_writer's rows (MEU fitted with the calibrator's
# "AttenRefPEPerCm" REF_FIT) with meu and meu_err times REF_STANDARD / REF_FIT, the reference the
# standard configuration calibrates with; meu_gev (the true MEU) unchanged, one row per diblock.
#   sim_constants_meu.py WRITER_CSV REF_FIT REF_STANDARD NDIBLOCKS OUT_CSV
import sys

src, ref_fit, ref_std, ndib, dst = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
rows = [l.strip() for l in open(src) if l.strip() and not l.startswith("#")]
if len(rows) < ndib:
    sys.exit("sim_constants_meu: %s holds %d rows, %d diblocks wanted" % (src, len(rows), ndib))
with open(dst, "w") as out:
    out.write("#meu,meu_err,meu_gev,channel,tv\n")
    for row in rows[:ndib]:
        meu, err, gev, chan, tv = row.split(",")
        f = ref_std / ref_fit
        out.write("%.6g,%.4g,%s,%s,%s\n" % (float(meu) * f, float(err) * f, gev, chan, tv))
print("sim_constants_meu: MEU %.6g +/- %.3g PECorr/cm at %g PE/cm, %.6g GeV/cm true: %.6g GeV per PECorr" %
      (float(rows[0].split(",")[0]) * ref_std / ref_fit, float(rows[0].split(",")[1]) * ref_std / ref_fit, ref_std,
       float(rows[0].split(",")[2]), float(rows[0].split(",")[2]) / (float(rows[0].split(",")[0]) * ref_std / ref_fit)))
