// Client transactions that have their final answer and only wait out timer D
// (a failed INVITE) or K (any other request). libosip2 keeps them in its lists
// until then, and every pass of its state machines and timers visits every
// listed transaction: with a few hundred requests in half a minute the UA
// spent most of its time walking transactions that had nothing to do. They
// are set aside here instead, found by their branch, and freed when their
// timer would have ended them.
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
        if (key.empty() || ua->finished.count(key) || osip_remove_transaction(ua->osip, tr) != 0)
            continue;
        int64_t until = UaSteadyMs() + waitMs;
        ua->finished[key] = {tr, until};
        ua->finishedOrder.emplace(until, key);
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
    osip_transaction_t* tr = it->second.tr;
    if (tr->ctx_type == ICT && tr->ack && response->status_code >= 300 && tr->ict_context &&
        tr->ict_context->destination) {
        int port = tr->ict_context->port > 0 ? tr->ict_context->port : 5060;
        UaSendTransactionMessage(ua, tr, tr->ack, tr->ict_context->destination, port);
    }
    return true;
}

void UaFinishedTimers(SipUa* ua)
{
    if (ua->finishedOrder.empty())
        return;
    int64_t now = UaSteadyMs();
    while (!ua->finishedOrder.empty() && ua->finishedOrder.begin()->first <= now) {
        auto it = ua->finished.find(ua->finishedOrder.begin()->second);
        ua->finishedOrder.erase(ua->finishedOrder.begin());
        if (it == ua->finished.end())
            continue;
        ua->killed.push_back(it->second.tr);
        ua->finished.erase(it);
    }
}

void UaFreeFinished(SipUa* ua)
{
    for (auto& [key, f] : ua->finished)
        osip_transaction_free(f.tr);
    ua->finished.clear();
    ua->finishedOrder.clear();
}
