#pragma once
// Types of the replication-set options: the message container the DDR
// configuration hands back.
class EvMessageContainer;
class DBtran;
