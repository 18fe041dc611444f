-- database: conditions
-- The cosmic-rate metrics table (CosmicMetrics.xml), one per detector schema. A job's row is
-- identified by its five validity columns; the constraint turns a second writer away.
DO $$
DECLARE s text;
BEGIN
  FOREACH s IN ARRAY ARRAY['FarDet', 'NearDet', 'ROZI'] LOOP
    EXECUTE format('CREATE SCHEMA IF NOT EXISTS %I', s);
    EXECUTE format('CREATE TABLE %I.cosmicmetrics (detector text NOT NULL, run int NOT NULL, subrun int NOT NULL,
                    triggertype bigint NOT NULL, nevents bigint, ntracks int, livetime real, cosmicrate real,
                    tracklengthmean double precision, tracklengthrms double precision,
                    softwarerelease text NOT NULL,
                    UNIQUE (detector, run, subrun, triggertype, softwarerelease))', s);
  END LOOP;
END $$;
