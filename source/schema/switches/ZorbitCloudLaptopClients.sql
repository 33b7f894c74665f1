-- The clients that are cloud laptops, one row per client: the view the
-- cloud-laptop test (isCloudLaptopClient, "ClientID = %d") reads. Which
-- clients are cloud laptops is kept by the endpoint components, in
-- APP_CloudLaptopClient; the view only renames its column.
CREATE TABLE IF NOT EXISTS main.APP_CloudLaptopClient (
    clientId INTEGER PRIMARY KEY
);
CREATE VIEW IF NOT EXISTS main.ZorbitCloudLaptopClients AS
SELECT clientId AS ClientID FROM APP_CloudLaptopClient;
