// The bridge between call control and the media engine: call control's
// engine seam (PhoneMediaEngine) served by the real engine (SelkaEngine), one
// engine operation per call-control operation. The facade takes it with
//
//   zqphone_set_engine_factory([] { return MakeMediaBridgeEngine(); });
//
// before zqphone_init; linking tarvo_sip brings tarvo_media along.
#pragma once

#include "src/sip/PhoneMediaEngine.h"

#include <memory>

namespace qo_media_engine {
class ConductorRuntime;
class MediaEngineInterface;
}

// runtime: the process's Conductor runtime by default; tests pass their own.
std::unique_ptr<PhoneMediaEngine> MakeMediaBridgeEngine(qo_media_engine::ConductorRuntime* runtime = nullptr);

// The engine behind a bridge MakeMediaBridgeEngine made (null for any other seam).
qo_media_engine::MediaEngineInterface* MediaBridgeEngineOf(PhoneMediaEngine* seam);
