-- Calibration tables of the far detector for the cache tests: the same rows as the CSV fixtures
-- the tests write, and drift factors for runs around 12345. Safe to load again.
DROP TABLE IF EXISTS "FarDet".calibattenconstsvld, "FarDet".calibattenpointsvld, "FarDet".calibabsconsts,
  "FarDet".calibtimingconsts, "FarDet".driftconstants, "NearDet".driftconstants;
CREATE TABLE "FarDet".calibattenconstsvld (coeff_exp real, atten_length real, background real, edge_low real,
  edge_high real, coeff_low real, coeff_high real, chisq real, channel bigint NOT NULL, tv bigint NOT NULL);
CREATE TABLE "FarDet".calibattenpointsvld (w real, factor real, channel bigint NOT NULL, tv bigint NOT NULL);
CREATE TABLE "FarDet".calibabsconsts (meu real, meu_err real, meu_gev real, channel bigint NOT NULL,
  tv bigint NOT NULL);
CREATE TABLE "FarDet".calibtimingconsts (dcmoffset real, sigma real, stats int, channel bigint NOT NULL,
  tv bigint NOT NULL);
CREATE TABLE "FarDet".driftconstants (detector text, release text, minrun int, maxrun int, plane int, cell int,
  driftconst real);
CREATE TABLE "NearDet".driftconstants (detector text, release text, minrun int, maxrun int, plane int, cell int,
  driftconst real);

INSERT INTO "FarDet".calibattenconstsvld VALUES
  (1.5, 350, 0.25, 60, 55, 1e-05, 2e-05, 0.05, 3007, 1),
  (2, 400, 0.5, 128, 128, 0, 0, 0.1, 1000005, 1),
  (3, 400, 0.5, 128, 128, 0, 0, 0.1, 1001005, 1);
INSERT INTO "FarDet".calibattenpointsvld VALUES
  (-64, 0.9, 3007000, 1), (64, 1.1, 3007001, 1), (-128, 1, 1000005000, 1), (128, 1, 1000005001, 1);
INSERT INTO "FarDet".calibabsconsts VALUES (40, 0.4, 0.02, 1, 1), (50, 0.5, 0.025, 2, 1);
INSERT INTO "FarDet".calibtimingconsts VALUES (12.5, 1.5, 100, 1003, 1), (-4, 2, 50, 1004, 1);
INSERT INTO "FarDet".driftconstants VALUES
  ('fd', 'S12.02.14', 12000, 12345, 1, 2, 0.9),
  ('fd', 'S12.02.14', 12345, 13000, 1, 2, 1.1),
  ('fd', 'S12.02.14', 12345, 13000, 1, 3, 1.2),
  ('fd', 'S99.01.01', 12345, 13000, 1, 2, 5.0),
  ('nd', 'S12.02.14', 12345, 13000, 1, 2, 7.0);
