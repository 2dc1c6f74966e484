-- The stand-in's own helpers, on both families (not part of the server's database).

-- Values that depend on where the stand-in lives (the stream-files folder), written when
-- a data profile is loaded and read whenever it is put back.
CREATE TABLE standin_setting (
    Name  text PRIMARY KEY,
    Value text
);

-- Empties the tables and restarts their row numbering. While the tables are small (the
-- small profile, however often tests change it) DELETE takes a few milliseconds, where
-- TRUNCATE would make new files; after the large profile TRUNCATE is the fast way.
CREATE FUNCTION standin_clear(VARIADIC tables regclass[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t   regclass;
    seq regclass;
BEGIN
    IF (SELECT max(pg_relation_size(x)) FROM unnest(tables) AS x) > 1024 * 1024 THEN
        EXECUTE 'TRUNCATE ' || array_to_string(tables, ', ') || ' RESTART IDENTITY';
        RETURN;
    END IF;
    FOREACH t IN ARRAY tables LOOP
        EXECUTE 'DELETE FROM ' || t;
        FOR seq IN
            SELECT d.objid::regclass FROM pg_depend d
            WHERE d.refobjid = t AND d.classid = 'pg_class'::regclass AND d.deptype = 'a'
              AND (SELECT relkind FROM pg_class WHERE oid = d.objid) = 'S'
        LOOP
            PERFORM setval(seq, 1, false);
        END LOOP;
    END LOOP;
END
$$;
