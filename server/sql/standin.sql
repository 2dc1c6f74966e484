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
-- that ends in one is an error). These operators, first on every session's search path, compare the
-- server's way on the case-insensitive text columns; an index cannot serve them, nor could it serve
-- the search's patterns, which start with a wildcard.
CREATE EXTENSION IF NOT EXISTS citext;
CREATE SCHEMA server_like;
CREATE FUNCTION server_like.matches(citext, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text ILIKE replace($2, '\', '\\') $$;
CREATE FUNCTION server_like.matches(citext, citext) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text ILIKE replace($2::text, '\', '\\') $$;
CREATE OPERATOR server_like.~~ (LEFTARG = citext, RIGHTARG = text, FUNCTION = server_like.matches);
CREATE OPERATOR server_like.~~ (LEFTARG = citext, RIGHTARG = citext, FUNCTION = server_like.matches);
DO $$ BEGIN
    EXECUTE format('ALTER DATABASE %I SET search_path = server_like, public', current_database());
END $$;
