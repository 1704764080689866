// Client transactions that have their final answer and only wait out timer D
// (a failed INVITE) or K (any other request). libosip2 keeps them in its lists
// until then, and every pass of its state machines and timers visits every
// listed transaction: with a few hundred requests in half a minute the UA
// spent most of its time walking transactions that had nothing to do, and
// held every request and answer of the last half minute. They are taken out
// and freed at once; what their timer still guards (absorbing the answer's
// retransmissions, a failed INVITE's ACK sent again) is kept here by branch
// until the timer would have ended them.
#include "src/sip/ua/SipUa_internal.h"

#include <algorithm>

namespace {

// Branch of the top Via and the CSeq method: what a response names its
// client transaction by.
std::string Key(const osip_via_t* via, const osip_cseq_t* cseq)
{
    if (!via || !cseq || !cseq->method)
        return {};
    osip_generic_param_t* branch = nullptr;
    osip_via_param_get_byname(const_cast<osip_via_t*>(via), const_cast<char*>("branch"), &branch);
    if (!branch || !branch->gvalue)
        return {};
    return std::string(branch->gvalue) + ' ' + cseq->method;
}

// How long the transaction still waits, ms; -1 when it is not waiting out a timer.
int WaitMs(const osip_transaction_t* tr)
{
    if (tr->ctx_type == ICT && tr->state == ICT_COMPLETED && tr->ict_context)
        return tr->ict_context->timer_d_length;
    if (tr->ctx_type == NICT && tr->state == NICT_COMPLETED && tr->nict_context)
        return tr->nict_context->timer_k_length;
    return -1;
}

} // namespace

void UaSetAsideFinished(SipUa* ua)
{
    for (osip_transaction_t* tr : ua->answered) {
        int waitMs = WaitMs(tr);
        if (waitMs < 0 || std::find(ua->killed.begin(), ua->killed.end(), tr) != ua->killed.end())
            continue;
        std::string key = Key(tr->topvia, tr->cseq);
        if (key.empty() || ua->finished.count(key))
            continue;
        UaFinished f;
        f.untilMs = UaSteadyMs() + waitMs;
        if (tr->ctx_type == ICT && tr->ack && tr->ict_context && tr->ict_context->destination) {
            char* text = nullptr;
            size_t len = 0;
            if (osip_message_to_str(tr->ack, &text, &len) != 0 || !text)
                continue;  // left to the library's own timer
            f.ack.assign(text, len);
            osip_free(text);
            f.ackHost = tr->ict_context->destination;
            f.ackPort = tr->ict_context->port > 0 ? tr->ict_context->port : 5060;
        }
        if (osip_remove_transaction(ua->osip, tr) != 0)
            continue;
        ua->finishedOrder.emplace(f.untilMs, key);
        ua->finished.emplace(std::move(key), std::move(f));
        ua->killed.push_back(tr);
    }
    ua->answered.clear();
}

bool UaAbsorbRetransmission(SipUa* ua, const osip_message_t* response)
{
    if (ua->finished.empty())
        return false;
    osip_via_t* via = nullptr;
    if (osip_message_get_via(response, 0, &via) < 0)
        return false;
    auto it = ua->finished.find(Key(via, response->cseq));
    if (it == ua->finished.end())
        return false;
    const UaFinished& f = it->second;
    if (!f.ack.empty() && response->status_code >= 300)
        UaSendRaw(ua, f.ack, f.ackHost, f.ackPort);
    return true;
}

void UaFinishedTimers(SipUa* ua)
{
    if (ua->finishedOrder.empty())
        return;
    int64_t now = UaSteadyMs();
    while (!ua->finishedOrder.empty() && ua->finishedOrder.begin()->first <= now) {
        ua->finished.erase(ua->finishedOrder.begin()->second);
        ua->finishedOrder.erase(ua->finishedOrder.begin());
    }
}

int64_t UaFinishedDueInMs(SipUa* ua)
{
    return ua->finishedOrder.empty() ? INT64_MAX : ua->finishedOrder.begin()->first - UaSteadyMs();
}
