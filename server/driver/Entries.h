// Every entry point of the wrapped driver, with its parameters and the arguments that pass them on; one
// line each, as unixODBC's headers declare them. FORWARD entries pass straight through, CATALOG entries are
// catalog functions that pass through once the connection is free, OWN entries are written in Driver.cpp.
// Each file that includes this defines the three macros first.
OWN(SQLAllocHandle, (SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle),
    (HandleType, InputHandle, OutputHandle))
OWN(SQLBindCol,
    (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue,
     SQLLEN BufferLength, SQLLEN* StrLen_or_Ind),
    (StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind))
FORWARD(SQLBindParam,
        (SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber, SQLSMALLINT ValueType,
         SQLSMALLINT ParameterType, SQLULEN LengthPrecision, SQLSMALLINT ParameterScale,
         SQLPOINTER ParameterValue, SQLLEN* StrLen_or_Ind),
        (StatementHandle, ParameterNumber, ValueType, ParameterType, LengthPrecision, ParameterScale,
         ParameterValue, StrLen_or_Ind))
OWN(SQLBindParameter,
    (SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType, SQLSMALLINT fSqlType,
     SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue),
    (hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue))
FORWARD(SQLBrowseConnect,
        (SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
         SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut),
        (hdbc, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut))
FORWARD(SQLBrowseConnectW,
        (SQLHDBC hdbc, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
         SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut),
        (hdbc, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut))
FORWARD(SQLBulkOperations, (SQLHSTMT StatementHandle, SQLSMALLINT Operation), (StatementHandle, Operation))
OWN(SQLCancel, (SQLHSTMT StatementHandle), (StatementHandle))
OWN(SQLCloseCursor, (SQLHSTMT StatementHandle), (StatementHandle))
OWN(SQLColAttribute,
    (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLUSMALLINT FieldIdentifier,
     SQLPOINTER CharacterAttribute, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
     SQLLEN* NumericAttribute),
    (StatementHandle, ColumnNumber, FieldIdentifier, CharacterAttribute, BufferLength, StringLength,
     NumericAttribute))
OWN(SQLColAttributeW,
    (SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField, SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax,
     SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr),
    (hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr))
CATALOG(SQLColumnPrivileges,
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
         SQLSMALLINT cbColumnName),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName,
         szColumnName, cbColumnName))
CATALOG(SQLColumnPrivilegesW,
        (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
         SQLSMALLINT cbColumnName),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName,
         szColumnName, cbColumnName))
CATALOG(SQLColumns,
        (SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
         SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* ColumnName,
         SQLSMALLINT NameLength4),
        (StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3,
         ColumnName, NameLength4))
CATALOG(SQLColumnsW,
        (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
         SQLSMALLINT cbColumnName),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName,
         szColumnName, cbColumnName))
OWN(SQLConnect,
    (SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1, SQLCHAR* UserName,
     SQLSMALLINT NameLength2, SQLCHAR* Authentication, SQLSMALLINT NameLength3),
    (ConnectionHandle, ServerName, NameLength1, UserName, NameLength2, Authentication, NameLength3))
OWN(SQLConnectW,
    (SQLHDBC hdbc, SQLWCHAR* szDSN, SQLSMALLINT cbDSN, SQLWCHAR* szUID, SQLSMALLINT cbUID,
     SQLWCHAR* szAuthStr, SQLSMALLINT cbAuthStr),
    (hdbc, szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr))
FORWARD(SQLCopyDesc, (SQLHDESC SourceDescHandle, SQLHDESC TargetDescHandle),
        (SourceDescHandle, TargetDescHandle))
FORWARD(SQLDataSources,
        (SQLHENV EnvironmentHandle, SQLUSMALLINT Direction, SQLCHAR* ServerName, SQLSMALLINT BufferLength1,
         SQLSMALLINT* NameLength1, SQLCHAR* Description, SQLSMALLINT BufferLength2, SQLSMALLINT* NameLength2),
        (EnvironmentHandle, Direction, ServerName, BufferLength1, NameLength1, Description, BufferLength2,
         NameLength2))
FORWARD(SQLDataSourcesW,
        (SQLHENV henv, SQLUSMALLINT fDirection, SQLWCHAR* szDSN, SQLSMALLINT cbDSNMax, SQLSMALLINT* pcbDSN,
         SQLWCHAR* szDescription, SQLSMALLINT cbDescriptionMax, SQLSMALLINT* pcbDescription),
        (henv, fDirection, szDSN, cbDSNMax, pcbDSN, szDescription, cbDescriptionMax, pcbDescription))
OWN(SQLDescribeCol,
    (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName, SQLSMALLINT BufferLength,
     SQLSMALLINT* NameLength, SQLSMALLINT* DataType, SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits,
     SQLSMALLINT* Nullable),
    (StatementHandle, ColumnNumber, ColumnName, BufferLength, NameLength, DataType, ColumnSize, DecimalDigits,
     Nullable))
OWN(SQLDescribeColW,
    (SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName, SQLSMALLINT cbColNameMax,
     SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
     SQLSMALLINT* pfNullable),
    (hstmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale, pfNullable))
FORWARD(SQLDescribeParam,
        (SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbParamDef,
         SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable),
        (hstmt, ipar, pfSqlType, pcbParamDef, pibScale, pfNullable))
OWN(SQLDisconnect, (SQLHDBC ConnectionHandle), (ConnectionHandle))
OWN(SQLDriverConnect,
    (SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
     SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion),
    (hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion))
OWN(SQLDriverConnectW,
    (SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
     SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion),
    (hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion))
OWN(SQLEndTran, (SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType),
    (HandleType, Handle, CompletionType))
OWN(SQLExecDirect, (SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength),
    (StatementHandle, StatementText, TextLength))
OWN(SQLExecDirectW, (SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr), (hstmt, szSqlStr, cbSqlStr))
OWN(SQLExecute, (SQLHSTMT StatementHandle), (StatementHandle))
OWN(SQLExtendedFetch,
    (SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus),
    (hstmt, fFetchType, irow, pcrow, rgfRowStatus))
OWN(SQLFetch, (SQLHSTMT StatementHandle), (StatementHandle))
OWN(SQLFetchScroll, (SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN FetchOffset),
    (StatementHandle, FetchOrientation, FetchOffset))
CATALOG(SQLForeignKeys,
        (SQLHSTMT hstmt, SQLCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName, SQLCHAR* szPkSchemaName,
         SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName, SQLSMALLINT cbPkTableName,
         SQLCHAR* szFkCatalogName, SQLSMALLINT cbFkCatalogName, SQLCHAR* szFkSchemaName,
         SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName, SQLSMALLINT cbFkTableName),
        (hstmt, szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName, szPkTableName,
         cbPkTableName, szFkCatalogName, cbFkCatalogName, szFkSchemaName, cbFkSchemaName, szFkTableName,
         cbFkTableName))
CATALOG(SQLForeignKeysW,
        (SQLHSTMT hstmt, SQLWCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName, SQLWCHAR* szPkSchemaName,
         SQLSMALLINT cbPkSchemaName, SQLWCHAR* szPkTableName, SQLSMALLINT cbPkTableName,
         SQLWCHAR* szFkCatalogName, SQLSMALLINT cbFkCatalogName, SQLWCHAR* szFkSchemaName,
         SQLSMALLINT cbFkSchemaName, SQLWCHAR* szFkTableName, SQLSMALLINT cbFkTableName),
        (hstmt, szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName, szPkTableName,
         cbPkTableName, szFkCatalogName, cbFkCatalogName, szFkSchemaName, cbFkSchemaName, szFkTableName,
         cbFkTableName))
OWN(SQLFreeHandle, (SQLSMALLINT HandleType, SQLHANDLE Handle), (HandleType, Handle))
OWN(SQLFreeStmt, (SQLHSTMT StatementHandle, SQLUSMALLINT Option), (StatementHandle, Option))
FORWARD(SQLGetConnectAttr,
        (SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength,
         SQLINTEGER* StringLength),
        (ConnectionHandle, Attribute, Value, BufferLength, StringLength))
FORWARD(SQLGetConnectAttrW,
        (SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
         SQLINTEGER* pcbValue),
        (hdbc, fAttribute, rgbValue, cbValueMax, pcbValue))
FORWARD(SQLGetCursorName,
        (SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT BufferLength, SQLSMALLINT* NameLength),
        (StatementHandle, CursorName, BufferLength, NameLength))
FORWARD(SQLGetCursorNameW,
        (SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor),
        (hstmt, szCursor, cbCursorMax, pcbCursor))
OWN(SQLGetData,
    (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue,
     SQLLEN BufferLength, SQLLEN* StrLen_or_Ind),
    (StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind))
FORWARD(SQLGetDescField,
        (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT FieldIdentifier, SQLPOINTER Value,
         SQLINTEGER BufferLength, SQLINTEGER* StringLength),
        (DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength, StringLength))
FORWARD(SQLGetDescFieldW,
        (SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT iField, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
         SQLINTEGER* pcbValue),
        (hdesc, iRecord, iField, rgbValue, cbValueMax, pcbValue))
FORWARD(SQLGetDescRec,
        (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLCHAR* Name, SQLSMALLINT BufferLength,
         SQLSMALLINT* StringLength, SQLSMALLINT* Type, SQLSMALLINT* SubType, SQLLEN* Length,
         SQLSMALLINT* Precision, SQLSMALLINT* Scale, SQLSMALLINT* Nullable),
        (DescriptorHandle, RecNumber, Name, BufferLength, StringLength, Type, SubType, Length, Precision,
         Scale, Nullable))
FORWARD(SQLGetDescRecW,
        (SQLHDESC hdesc, SQLSMALLINT iRecord, SQLWCHAR* szName, SQLSMALLINT cbNameMax, SQLSMALLINT* pcbName,
         SQLSMALLINT* pfType, SQLSMALLINT* pfSubType, SQLLEN* pLength, SQLSMALLINT* pPrecision,
         SQLSMALLINT* pScale, SQLSMALLINT* pNullable),
        (hdesc, iRecord, szName, cbNameMax, pcbName, pfType, pfSubType, pLength, pPrecision, pScale,
         pNullable))
OWN(SQLGetDiagField,
    (SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber, SQLSMALLINT DiagIdentifier,
     SQLPOINTER DiagInfo, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength),
    (HandleType, Handle, RecNumber, DiagIdentifier, DiagInfo, BufferLength, StringLength))
OWN(SQLGetDiagFieldW,
    (SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord, SQLSMALLINT fDiagField,
     SQLPOINTER rgbDiagInfo, SQLSMALLINT cbDiagInfoMax, SQLSMALLINT* pcbDiagInfo),
    (fHandleType, handle, iRecord, fDiagField, rgbDiagInfo, cbDiagInfoMax, pcbDiagInfo))
OWN(SQLGetDiagRec,
    (SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber, SQLCHAR* Sqlstate,
     SQLINTEGER* NativeError, SQLCHAR* MessageText, SQLSMALLINT BufferLength, SQLSMALLINT* TextLength),
    (HandleType, Handle, RecNumber, Sqlstate, NativeError, MessageText, BufferLength, TextLength))
OWN(SQLGetDiagRecW,
    (SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord, SQLWCHAR* szSqlState,
     SQLINTEGER* pfNativeError, SQLWCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg),
    (fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg))
FORWARD(SQLGetEnvAttr,
        (SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength,
         SQLINTEGER* StringLength),
        (EnvironmentHandle, Attribute, Value, BufferLength, StringLength))
FORWARD(SQLGetFunctions, (SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId, SQLUSMALLINT* Supported),
        (ConnectionHandle, FunctionId, Supported))
OWN(SQLGetInfo,
    (SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue, SQLSMALLINT BufferLength,
     SQLSMALLINT* StringLength),
    (ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength))
OWN(SQLGetInfoW,
    (SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax,
     SQLSMALLINT* pcbInfoValue),
    (hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue))
FORWARD(SQLGetStmtAttr,
        (SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength,
         SQLINTEGER* StringLength),
        (StatementHandle, Attribute, Value, BufferLength, StringLength))
FORWARD(SQLGetStmtAttrW,
        (SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
         SQLINTEGER* pcbValue),
        (hstmt, fAttribute, rgbValue, cbValueMax, pcbValue))
CATALOG(SQLGetTypeInfo, (SQLHSTMT StatementHandle, SQLSMALLINT DataType), (StatementHandle, DataType))
CATALOG(SQLGetTypeInfoW, (SQLHSTMT StatementHandle, SQLSMALLINT DataType), (StatementHandle, DataType))
OWN(SQLMoreResults, (SQLHSTMT hstmt), (hstmt))
FORWARD(SQLNativeSql,
        (SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax,
         SQLINTEGER* pcbSqlStr),
        (hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr))
FORWARD(SQLNativeSqlW,
        (SQLHDBC hdbc, SQLWCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLWCHAR* szSqlStr,
         SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr),
        (hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr))
FORWARD(SQLNumParams, (SQLHSTMT hstmt, SQLSMALLINT* pcpar), (hstmt, pcpar))
OWN(SQLNumResultCols, (SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount), (StatementHandle, ColumnCount))
FORWARD(SQLParamData, (SQLHSTMT StatementHandle, SQLPOINTER* Value), (StatementHandle, Value))
OWN(SQLPrepare, (SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength),
    (StatementHandle, StatementText, TextLength))
OWN(SQLPrepareW, (SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr), (hstmt, szSqlStr, cbSqlStr))
OWN(SQLPrimaryKeys,
    (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
     SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName),
    (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName))
OWN(SQLPrimaryKeysW,
    (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
     SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName),
    (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName))
OWN(SQLProcedureColumns,
    (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
     SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName, SQLCHAR* szColumnName,
     SQLSMALLINT cbColumnName),
    (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName, szColumnName,
     cbColumnName))
OWN(SQLProcedureColumnsW,
    (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
     SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName, SQLSMALLINT cbProcName, SQLWCHAR* szColumnName,
     SQLSMALLINT cbColumnName),
    (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName, szColumnName,
     cbColumnName))
CATALOG(SQLProcedures,
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName))
CATALOG(SQLProceduresW,
        (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName, SQLSMALLINT cbProcName),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName))
FORWARD(SQLPutData, (SQLHSTMT StatementHandle, SQLPOINTER Data, SQLLEN StrLen_or_Ind),
        (StatementHandle, Data, StrLen_or_Ind))
OWN(SQLRowCount, (SQLHSTMT StatementHandle, SQLLEN* RowCount), (StatementHandle, RowCount))
FORWARD(SQLSetConnectAttr,
        (SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength),
        (ConnectionHandle, Attribute, Value, StringLength))
FORWARD(SQLSetConnectAttrW, (SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValue),
        (hdbc, fAttribute, rgbValue, cbValue))
FORWARD(SQLSetCursorName, (SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT NameLength),
        (StatementHandle, CursorName, NameLength))
FORWARD(SQLSetCursorNameW, (SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursor),
        (hstmt, szCursor, cbCursor))
FORWARD(SQLSetDescField,
        (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT FieldIdentifier, SQLPOINTER Value,
         SQLINTEGER BufferLength),
        (DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength))
FORWARD(SQLSetDescFieldW,
        (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT FieldIdentifier, SQLPOINTER Value,
         SQLINTEGER BufferLength),
        (DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength))
FORWARD(SQLSetDescRec,
        (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT Type, SQLSMALLINT SubType,
         SQLLEN Length, SQLSMALLINT Precision, SQLSMALLINT Scale, SQLPOINTER Data, SQLLEN* StringLength,
         SQLLEN* Indicator),
        (DescriptorHandle, RecNumber, Type, SubType, Length, Precision, Scale, Data, StringLength, Indicator))
FORWARD(SQLSetDescRecW,
        (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT Type, SQLSMALLINT SubType,
         SQLLEN Length, SQLSMALLINT Precision, SQLSMALLINT Scale, SQLPOINTER Data, SQLLEN* StringLength,
         SQLLEN* Indicator),
        (DescriptorHandle, RecNumber, Type, SubType, Length, Precision, Scale, Data, StringLength, Indicator))
FORWARD(SQLSetEnvAttr,
        (SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength),
        (EnvironmentHandle, Attribute, Value, StringLength))
FORWARD(SQLSetParam,
        (SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber, SQLSMALLINT ValueType,
         SQLSMALLINT ParameterType, SQLULEN LengthPrecision, SQLSMALLINT ParameterScale,
         SQLPOINTER ParameterValue, SQLLEN* StrLen_or_Ind),
        (StatementHandle, ParameterNumber, ValueType, ParameterType, LengthPrecision, ParameterScale,
         ParameterValue, StrLen_or_Ind))
OWN(SQLSetPos, (SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock),
    (hstmt, irow, fOption, fLock))
OWN(SQLSetStmtAttr,
    (SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength),
    (StatementHandle, Attribute, Value, StringLength))
OWN(SQLSetStmtAttrW, (SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax),
    (hstmt, fAttribute, rgbValue, cbValueMax))
CATALOG(SQLSpecialColumns,
        (SQLHSTMT StatementHandle, SQLUSMALLINT IdentifierType, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
         SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3,
         SQLUSMALLINT Scope, SQLUSMALLINT Nullable),
        (StatementHandle, IdentifierType, CatalogName, NameLength1, SchemaName, NameLength2, TableName,
         NameLength3, Scope, Nullable))
CATALOG(SQLSpecialColumnsW,
        (SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName,
         SQLUSMALLINT fScope, SQLUSMALLINT fNullable),
        (hstmt, fColType, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName,
         fScope, fNullable))
CATALOG(SQLStatistics,
        (SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
         SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Unique,
         SQLUSMALLINT Reserved),
        (StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, Unique,
         Reserved))
CATALOG(SQLStatisticsW,
        (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fUnique,
         SQLUSMALLINT fAccuracy),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, fUnique,
         fAccuracy))
CATALOG(SQLTablePrivileges,
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName))
CATALOG(SQLTablePrivilegesW,
        (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName))
CATALOG(SQLTables,
        (SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
         SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* TableType,
         SQLSMALLINT NameLength4),
        (StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3,
         TableType, NameLength4))
CATALOG(SQLTablesW,
        (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szTableType,
         SQLSMALLINT cbTableType),
        (hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName,
         szTableType, cbTableType))
