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

-- The server's LIKE knows no escape character unless a statement names one, so a backslash in a
-- pattern is an ordinary character there; PostgreSQL's LIKE takes it as its escape (and a pattern
-- that ends in one is an error). LIKE on the case-insensitive text columns compares the server's
-- way: these operators take the place of the extension's own. No index serves them, nor could one
-- serve the search's patterns, which start with a wildcard.
CREATE EXTENSION IF NOT EXISTS citext;
ALTER EXTENSION citext DROP OPERATOR ~~ (citext, citext);
ALTER EXTENSION citext DROP OPERATOR ~~ (citext, text);
DROP OPERATOR ~~ (citext, citext);
DROP OPERATOR ~~ (citext, text);
CREATE FUNCTION standin_like(citext, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text ILIKE replace($2, '\', '\\') $$;
CREATE FUNCTION standin_like(citext, citext) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text ILIKE replace($2::text, '\', '\\') $$;
CREATE OPERATOR ~~ (LEFTARG = citext, RIGHTARG = text, FUNCTION = standin_like);
CREATE OPERATOR ~~ (LEFTARG = citext, RIGHTARG = citext, FUNCTION = standin_like);
