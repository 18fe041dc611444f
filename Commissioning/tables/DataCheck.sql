-- database: conditions
-- The data-quality audit's tables (DataCheck.xml, NearlineTable.xml), one of each per detector
-- schema; a subrun's row is identified by its five validity columns and the constraint turns a
-- second writer away. Then the run history of the audit's test runs 12000, 12978 and 13000 of the
-- far detector: the DCMs and configuration of run 12345.
DO $$
DECLARE s text; t text;
BEGIN
  FOREACH s IN ARRAY ARRAY['FarDet', 'NearDet', 'ROZI'] LOOP
    EXECUTE format('CREATE SCHEMA IF NOT EXISTS %I', s);
    FOREACH t IN ARRAY ARRAY['datacheck', 'nearlinetable'] LOOP
      EXECUTE format('CREATE TABLE %I.%I (detector text NOT NULL, run int NOT NULL, subrun int NOT NULL, triggertype bigint NOT NULL, nevents bigint, nemptyevents bigint, nnoiseevents bigint, nactivechannels bigint, nrawactivechannels bigint, firsteventtime text, firstnonemptyeventtime text, lastnonemptyeventtime text, lasteventtime text, nslices double precision, sliceduration double precision, hitsperslice double precision, hitsperslicenonoise double precision, hitsperevent double precision, occupancympv double precision, occupancysigma double precision, softwarerelease text NOT NULL, status bigint, "nDCMs" bigint, "DCM11" int, "DCM12" int, "DCM13" int, "DCM21" int, "DCM22" int, "DCM23" int, "DCM31" int, "DCM32" int, "DCM33" int, "DCM41" int, "DCM42" int,
                      UNIQUE (detector, run, subrun, triggertype, softwarerelease))', s, t);
    END LOOP;
  END LOOP;
END $$;

INSERT INTO "FarDet".runs VALUES
  (12000, '2013-09-01 10:00:00', '2013-09-01 11:00:00', 1000, 777, 1, 100000, 2, 'physics'),
  (12978, '2013-11-01 10:00:00', '2013-11-01 11:00:00', 1000, 777, 1, 100000, 2, 'physics'),
  (13000, '2013-12-01 10:00:00', '2013-12-01 11:00:00', 1000, 777, 1, 100000, 2, 'physics');
INSERT INTO "FarDet".daqresourcesbyrun
  SELECT r, 'dcm', d FROM unnest(ARRAY[12000, 12978, 13000]) AS r,
                          unnest(ARRAY['dcm-2-01-01', 'dcm-2-01-02', 'dcm-2-03-05']) AS d;
-- The prototype's run 13000: diblock 1's three DCMs.
INSERT INTO "ROZI".runs VALUES
  (13000, '2013-12-01 10:00:00', '2013-12-01 11:00:00', 1000, 901, 1, 1000, 2, 'physics');
INSERT INTO "ROZI".daqresourcesbyrun VALUES
  (13000, 'dcm', 'dcm-3-01-01'), (13000, 'dcm', 'dcm-3-01-02'), (13000, 'dcm', 'dcm-3-01-03');
