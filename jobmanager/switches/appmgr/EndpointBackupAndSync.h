#pragma once
// Types of the endpoint backup and sync questions.
#include <list>
#include <string>

class EvMessageContainer;
