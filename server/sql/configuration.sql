-- The server's configuration, shaped alike on both families: one row per named value.

CREATE TABLE Configuration (
    RowID       serial PRIMARY KEY,
    FullName    citext NOT NULL,
    ValueString citext
);
CREATE INDEX configuration_fullname ON Configuration (FullName);

CREATE VIEW vw_Configuration AS
    SELECT FullName, ValueString
    FROM Configuration;
