# The private PostgreSQL server of the conditions tests: one per build tree, on a Unix socket in a
# short directory under /tmp (socket paths are limited to about 100 characters). Tests that need it
# say FIXTURES_REQUIRED conditions_pg and ENVIRONMENT ${ONYX_CONDITIONS_PG_ENV}.
string(MD5 _onyx_pg_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_onyx_pg_hash}" 0 10 _onyx_pg_hash)
set(ONYX_CONDITIONS_PG_DIR "/tmp/onyxpg-${_onyx_pg_hash}")
set(ONYX_CONDITIONS_FIXTURES "${CMAKE_SOURCE_DIR}/Database/test/fixtures")
set(ONYX_CONDITIONS_PG_ENV
  "PGHOST=${ONYX_CONDITIONS_PG_DIR}/sock" "PGUSER=onyx" "PGDATABASE=conditions"
  "ONYX_HARDWARE_DB=dbname=hardware" "ONYX_CONDITIONS_FIXTURES=${ONYX_CONDITIONS_FIXTURES}")
