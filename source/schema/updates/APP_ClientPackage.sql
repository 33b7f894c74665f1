-- The packages each client has or is to get: one row per client and package,
-- status 1 once the package is installed (other values are the install
-- manager's), installTime in seconds. GetClientsForPackage lists a package's
-- clients from it and the client package status procedure (353795073) the
-- installed packages of clients. Written by the install manager.
CREATE TABLE IF NOT EXISTS main.APP_ClientPackage (
    clientId INTEGER NOT NULL,
    packageId INTEGER NOT NULL,
    status INTEGER NOT NULL DEFAULT 0,
    installTime INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (clientId, packageId)
);
CREATE INDEX IF NOT EXISTS main.ix_APP_ClientPackage_package ON APP_ClientPackage (packageId);
