-- The server's configuration, shaped alike on both families: one row per named value.

CREATE TABLE Configuration (
    RowID       serial PRIMARY KEY,
    FullName    tsql_text NOT NULL,
    ValueString tsql_text
);
CREATE INDEX configuration_fullname ON Configuration (FullName);

CREATE VIEW vw_Configuration AS
    SELECT FullName, ValueString
    FROM Configuration;
