#include "shell/messages/BMsgNet.h"

#include "shell/messages/BMsgFields.h"

BMsgNetTest::BMsgNetTest() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

BMsgNetKeepalive::BMsgNetKeepalive() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

BMSG_REGISTER_CLASS(BMsgNetTest, BMsgNetTest::kCategory, BMsgNetTest::kId);
BMSG_REGISTER_CLASS(BMsgNetKeepalive, BMsgNetKeepalive::kCategory, BMsgNetKeepalive::kId);
