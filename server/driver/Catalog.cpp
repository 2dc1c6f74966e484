// SQLProcedureColumns as SQL Server's driver answers it, asked of the stand-in's server (PostgreSQL, whose
// procedures are functions). "SQLProcedureColumns Function" (ODBC reference) gives the columns of the
// result; SQL Server's catalog procedure (sp_sproc_columns) fills them: the procedure's name with its ";1"
// group number, the return value first as "@RETURN_VALUE" (SQL_RETURN_VALUE, int, not nullable), then the
// parameters by their "@" names in declaration order, an OUTPUT parameter as SQL_PARAM_INPUT_OUTPUT, types by
// SQL Server's names, COLUMN_DEF NULL (the catalog does not know a procedure's defaults), and the owner
// "dbo". Names match whatever their case: SQL Server's default collation ignores it.

#include "Driver.h"

namespace standin {

namespace {

std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// "Arguments in Catalog Functions" (ODBC reference): with SQL_ATTR_METADATA_ID true an argument is an
// identifier, which may be quoted; otherwise a pattern value (a search pattern).
std::string condition(const std::string& expression, const std::string& argument, bool identifiers) {
    if (identifiers) {
        std::string name = argument;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            std::string inner;
            for (std::size_t i = 1; i + 1 < name.size(); ++i) {
                inner += name[i];
                if (name[i] == '"' && name[i + 1] == '"') ++i;
            }
            name = inner;
        }
        return "lower(" + expression + ") = lower(" + literal(name) + ")";
    }
    return "lower(" + expression + ") LIKE lower(" + literal(argument) + ") ESCAPE '\\'";
}

}  // namespace

std::string procedureColumnsQuery(const std::string& schema, const std::string& procedure,
                                  const std::string& column, bool identifiers) {
    std::string sql = R"(SELECT CAST(current_database() AS varchar(128)) AS "PROCEDURE_CAT",
 CAST('dbo' AS varchar(128)) AS "PROCEDURE_SCHEM",
 CAST(p.proname || ';1' AS varchar(134)) AS "PROCEDURE_NAME",
 CAST(a.name AS varchar(128)) AS "COLUMN_NAME",
 CAST(a.kind AS smallint) AS "COLUMN_TYPE",
 CAST(t.data_type AS smallint) AS "DATA_TYPE",
 CAST(t.type_name AS varchar(128)) AS "TYPE_NAME",
 CAST(t.size AS integer) AS "COLUMN_SIZE",
 CAST(t.buffer AS integer) AS "BUFFER_LENGTH",
 CAST(t.digits AS smallint) AS "DECIMAL_DIGITS",
 CAST(t.radix AS smallint) AS "NUM_PREC_RADIX",
 CAST(CASE WHEN a.ord = 0 THEN 0 ELSE 1 END AS smallint) AS "NULLABLE",
 CAST(NULL AS varchar(254)) AS "REMARKS",
 CAST(NULL AS varchar(4000)) AS "COLUMN_DEF",
 CAST(t.sql_type AS smallint) AS "SQL_DATA_TYPE",
 CAST(t.sub AS smallint) AS "SQL_DATETIME_SUB",
 CAST(t.octets AS integer) AS "CHAR_OCTET_LENGTH",
 CAST(a.ord AS integer) AS "ORDINAL_POSITION",
 CAST(CASE WHEN a.ord = 0 THEN 'NO' ELSE 'YES' END AS varchar(254)) AS "IS_NULLABLE",
 CAST(t.ss AS smallint) AS "SS_DATA_TYPE"
FROM pg_catalog.pg_proc p
JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
CROSS JOIN LATERAL (
  SELECT '@RETURN_VALUE'::text AS name, 5 AS kind, 'int4'::text AS pgtype, 0 AS ord
  UNION ALL
  SELECT p.proargnames[i]::text, CASE COALESCE(p.proargmodes[i], 'i') WHEN 'i' THEN 1 ELSE 2 END,
         (SELECT y.typname::text FROM pg_catalog.pg_type y
           WHERE y.oid = COALESCE(p.proallargtypes[i], p.proargtypes[i - 1])), i
  FROM generate_series(1, COALESCE(array_length(p.proallargtypes, 1), p.pronargs)) AS i
  WHERE COALESCE(p.proargmodes[i], 'i') IN ('i', 'b', 'o')
) a
JOIN (VALUES
  ('int4', 4, 'int', 10, 4, 0, 10, 4, NULL, NULL, 56),
  ('int2', 5, 'smallint', 5, 2, 0, 10, 5, NULL, NULL, 52),
  ('int8', -5, 'bigint', 19, 8, 0, 10, -5, NULL, NULL, 63),
  ('bool', -7, 'bit', 1, 1, 0, NULL, -7, NULL, NULL, 50),
  ('uuid', -11, 'uniqueidentifier', 36, 16, NULL, NULL, -11, NULL, NULL, 37),
  ('timestamp', 93, 'datetime', 23, 16, 3, NULL, 9, 3, NULL, 111),
  ('float8', 8, 'float', 15, 8, NULL, 10, 8, NULL, NULL, 109),
  ('varchar', 12, 'varchar', 8000, 8000, NULL, NULL, 12, NULL, 8000, 39)
) AS t(pgtype, data_type, type_name, size, buffer, digits, radix, sql_type, sub, octets, ss)
  ON t.pgtype = CASE WHEN a.pgtype IN ('int4', 'int2', 'int8', 'bool', 'uuid', 'timestamp', 'float8')
                     THEN a.pgtype ELSE 'varchar' END
WHERE n.nspname NOT IN ('pg_catalog', 'information_schema'))";
    const std::string owner = "CASE n.nspname WHEN 'public' THEN 'dbo' ELSE n.nspname::text END";
    if (!schema.empty()) sql += "\n  AND " + condition(owner, schema, identifiers);
    std::string name = procedure;
    if (const auto group = name.rfind(';'); group != std::string::npos) name.erase(group);  // "name;1"
    sql += "\n  AND " + condition("p.proname::text", name, identifiers);
    if (!column.empty() && column != "%") sql += "\n  AND " + condition("a.name", column, identifiers);
    sql += "\nORDER BY n.nspname, p.proname, a.ord";
    return sql;
}

}  // namespace standin
