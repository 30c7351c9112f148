/*
 * Gives the abstract transport its out-of-line virtual destructor.
 */
#include "sync/cloudsynctransport.h"

CloudSyncTransport::~CloudSyncTransport() = default;
