-- Reference copies made from a job of an application.
CREATE TABLE IF NOT EXISTS main.JMReferenceCopy (
    refAppId INTEGER NOT NULL,
    refJobId INTEGER NOT NULL,
    zorbitId INTEGER NOT NULL,
    tempRefTime INTEGER NOT NULL DEFAULT 0,
    flag INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_JMReferenceCopy_ref ON JMReferenceCopy (refAppId, refJobId, zorbitId);
