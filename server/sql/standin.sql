-- The stand-in's own helpers, on both families (not part of the server's database).

-- Values that depend on where the stand-in lives (the stream-files folder), written when
-- a data profile is loaded and read whenever it is put back.
CREATE TABLE standin_setting (
    Name  text PRIMARY KEY,
    Value text
);

-- The count of rows that an INSERT, UPDATE or DELETE inside a procedure changed. SQL Server sends each as
-- a result of its own while SET NOCOUNT is OFF, its default; the stand-in's procedures say each with this
-- notice, right after the statement (GET DIAGNOSTICS ... ROW_COUNT), and the stand-in's "SQL Server" driver
-- takes the notices out of the messages and plays them as those results, in order.
CREATE FUNCTION standin_rows_affected(affected bigint) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    RAISE NOTICE 'standin:rows affected %', affected;
END
$$;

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

-- Texts as the server keeps them under its default collation (case-insensitive, accent-sensitive):
-- "=", "<>", ordering, grouping and unique keys ignore letter case and trailing blanks, so that
-- Alias = 'X   ' finds 'x' ("How SQL Server compares strings with trailing spaces": comparisons pad
-- the shorter string with blanks; only LIKE does not). The blank-padded character type compares
-- without trailing blanks, and a nondeterministic ICU collation at strength 2 ignores case; both are
-- built in, and a search grouped by five such columns sorts faster than on the text extension's type.
-- A value keeps its trailing blanks when stored and read back; cast to text it loses them.
CREATE COLLATION tsql_ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE DOMAIN tsql_text AS bpchar COLLATE tsql_ci;

-- LIKE as the server reads a pattern ("LIKE (Transact-SQL)"): "%" any text, "_" any one character,
-- "[abc]" and "[a-c]" any one character of the set or range, "[^a]" any one character outside it;
-- every other character stands for itself, a backslash too (the server knows no escape character
-- unless a statement names one, where PostgreSQL's LIKE takes the backslash as its escape). Letter
-- case is ignored as the columns' collation does. Every character of the pattern counts, trailing
-- blanks too; the program's patterns are Unicode, for which the value's trailing blanks count as
-- well. A "[" that no "]" closes leaves nothing to match (the documentation gives it no meaning).
--
-- The pattern becomes an anchored case-insensitive regular expression, once per statement: the
-- translation is immutable and the pattern is the statement's parameter, so the planner makes it a
-- constant. No index serves these, nor could one serve the search's patterns, which start with a
-- wildcard.
CREATE FUNCTION standin_like_regex(pattern text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    p      text COLLATE "default" := pattern;
    result text COLLATE "default" := '^';
    i      integer := 1;
    n      integer := length(pattern);
    c      text COLLATE "default";
    closes integer;
    chars  text COLLATE "default";
BEGIN
    WHILE i <= n LOOP
        c := substr(p, i, 1);
        IF c = '%' THEN
            result := result || '.*';
        ELSIF c = '_' THEN
            result := result || '.';
        ELSIF c = '[' THEN
            closes := strpos(substr(p, i + 1), ']');
            IF closes <= 1 THEN
                RETURN NULL;
            END IF;
            chars := substr(p, i + 1, closes - 1);
            result := result || '[';
            IF left(chars, 1) = '^' AND length(chars) > 1 THEN
                result := result || '^';
                chars := substr(chars, 2);
            END IF;
            result := result || regexp_replace(chars, '([\\\[\]^])', '\\\1', 'g') || ']';
            i := i + closes;
        ELSE
            result := result || regexp_replace(c, '([.^$*+?(){}|\\\[\]])', '\\\1');
        END IF;
        i := i + 1;
    END LOOP;
    result := result || '$';
    BEGIN
        PERFORM '' ~ result;  -- a range the wrong way round ("[c-a]") matches nothing
    EXCEPTION WHEN invalid_regular_expression THEN
        RETURN NULL;
    END;
    RETURN result;
END
$$;
-- A pattern of the server's kind as it was written, trailing blanks and all (a cast to text drops
-- them). The value is matched as it was stored, by the blank-padded type's own operator under the
-- database's collation: the planner puts the comparison into the statement and estimates it from the
-- column's statistics, as it does for its own LIKE.
CREATE FUNCTION standin_like_regex(pattern tsql_text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT standin_like_regex(concat(pattern)) $$;

CREATE FUNCTION standin_like(tsql_text, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT ($1 COLLATE "default") ~* standin_like_regex($2) $$;
CREATE FUNCTION standin_like(tsql_text, tsql_text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT ($1 COLLATE "default") ~* standin_like_regex($2) $$;
CREATE FUNCTION standin_not_like(tsql_text, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT ($1 COLLATE "default") !~* standin_like_regex($2) $$;
CREATE FUNCTION standin_not_like(tsql_text, tsql_text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT ($1 COLLATE "default") !~* standin_like_regex($2) $$;
CREATE OPERATOR ~~ (LEFTARG = tsql_text, RIGHTARG = text, FUNCTION = standin_like, NEGATOR = !~~);
CREATE OPERATOR ~~ (LEFTARG = tsql_text, RIGHTARG = tsql_text, FUNCTION = standin_like, NEGATOR = !~~);
CREATE OPERATOR !~~ (LEFTARG = tsql_text, RIGHTARG = text, FUNCTION = standin_not_like, NEGATOR = ~~);
CREATE OPERATOR !~~ (LEFTARG = tsql_text, RIGHTARG = tsql_text, FUNCTION = standin_not_like, NEGATOR = ~~);

-- The text extension stays for tables that tests make of their own; its LIKE reads patterns the
-- server's way too.
CREATE EXTENSION IF NOT EXISTS citext;
ALTER EXTENSION citext DROP OPERATOR ~~ (citext, citext);
ALTER EXTENSION citext DROP OPERATOR ~~ (citext, text);
DROP OPERATOR ~~ (citext, citext);
DROP OPERATOR ~~ (citext, text);
CREATE FUNCTION standin_like(citext, text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text ~* standin_like_regex($2) $$;
CREATE FUNCTION standin_like(citext, citext) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text ~* standin_like_regex($2::text) $$;
CREATE OPERATOR ~~ (LEFTARG = citext, RIGHTARG = text, FUNCTION = standin_like);
CREATE OPERATOR ~~ (LEFTARG = citext, RIGHTARG = citext, FUNCTION = standin_like);

-- A uniqueidentifier compared with its text form ("Data Type Precedence": the text converts to the
-- identifier), in either letter case, with or without braces; text that is no identifier fails the
-- conversion. Inlined, the comparison keeps the identifier's index.
CREATE FUNCTION standin_uuid_eq(uuid, text) RETURNS boolean
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1 = $2::uuid $$;
CREATE FUNCTION standin_uuid_eq(text, uuid) RETURNS boolean
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1::uuid = $2 $$;
CREATE FUNCTION standin_uuid_ne(uuid, text) RETURNS boolean
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1 <> $2::uuid $$;
CREATE FUNCTION standin_uuid_ne(text, uuid) RETURNS boolean
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1::uuid <> $2 $$;
CREATE OPERATOR = (LEFTARG = uuid, RIGHTARG = text, FUNCTION = standin_uuid_eq, COMMUTATOR = =, NEGATOR = <>);
CREATE OPERATOR = (LEFTARG = text, RIGHTARG = uuid, FUNCTION = standin_uuid_eq, COMMUTATOR = =, NEGATOR = <>);
CREATE OPERATOR <> (LEFTARG = uuid, RIGHTARG = text, FUNCTION = standin_uuid_ne, COMMUTATOR = <>, NEGATOR = =);
CREATE OPERATOR <> (LEFTARG = text, RIGHTARG = uuid, FUNCTION = standin_uuid_ne, COMMUTATOR = <>, NEGATOR = =);
