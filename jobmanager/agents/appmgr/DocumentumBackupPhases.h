#pragma once
// Types of the Documentum backup phase operations of JMAppMgr.

// A phase of a Documentum backup job (2 to 13 have skip rules; any other
// phase always runs).
enum KMDocumentumBkpPhases : int {};
