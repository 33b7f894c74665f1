-- The media manager's media-agent hosts, one per client: JMGetResourceTripletForAtmpt
-- finds the media agent's client (APP_Client) of a resource-history row here.
CREATE TABLE IF NOT EXISTS main.MMHost (
    ClientId INTEGER PRIMARY KEY
);
