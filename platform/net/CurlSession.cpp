#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/ProcessEnding.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/UrlSession.h"

namespace platform {
namespace {

using net_detail::CurlTransfer;
using net_detail::urlErrorFor;

// How often, at least, the progress callbacks get a chance to notice an idle
// transfer; a fraction of any time-out the tool uses.
constexpr int kIdleCheckMs = 100;
constexpr int kQuietWaitMs = 10000;

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// One background thread drives a curl multi handle for every exchange of the
// process. Handlers run on that thread, one at a time. The session is never
// destroyed: its thread ends only through stop(), so nothing it uses depends
// on the order in which static objects go at exit.
class CurlSession final : public URLSession {
public:
    CurlSession() {
        // Once, before this session's thread exists; curl's own later calls
        // from that thread rely on it.
        const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (global != CURLE_OK) {
            startupError_ = urlErrorFor(global);
        } else {
            multi_.reset(curl_multi_init());
            if (!multi_) startupError_ = urlErrorFor(CURLE_OUT_OF_MEMORY);
        }
        thread_ = std::thread([this] { run(); });
    }

    // Stops the thread and joins it once it has left a handler that may be
    // running (an import finishes rather than stopping half-way). False when
    // the thread is still busy after `wait`; it is then left running.
    bool stop(std::chrono::milliseconds wait) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        {
            std::unique_lock lock(mutex_);
            if (!ended_.wait_for(lock, wait, [this] { return threadEnded_; })) return false;
        }
        if (thread_.joinable()) thread_.join();
        return true;
    }

    std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(URLRequest request,
                                                            DataTaskHandler handler) override;

    void enqueue(std::unique_ptr<CurlTransfer> transfer) {
        // No new exchange once the program ends; its handler is not called.
        if (processIsEnding()) return;
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(transfer));
        }
        wake();
    }

private:
    void wake() {
        if (multi_) {
            curl_multi_wakeup(multi_.get());
        } else {
            wakeup_.notify_one();
        }
    }

    void run() {
        for (;;) {
            std::vector<std::unique_ptr<CurlTransfer>> batch;
            {
                std::lock_guard lock(mutex_);
                if (stopping_ || processIsEnding()) break;
                batch.swap(pending_);
            }
            for (auto& transfer : batch) start(std::move(transfer));
            if (multi_) {
                int running = 0;
                (void)curl_multi_perform(multi_.get(), &running);
                // An exchange cancelled because the program ends reports
                // nothing: its run is abandoned.
                if (processIsEnding()) break;
                finishDone();
                (void)curl_multi_poll(multi_.get(), nullptr, 0,
                                      active_.empty() ? kQuietWaitMs : kIdleCheckMs, nullptr);
            } else {
                std::unique_lock lock(mutex_);
                wakeup_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            }
        }
        // Exchanges still under way are dropped; their handlers are not called.
        for (auto& [easy, transfer] : active_) (void)curl_multi_remove_handle(multi_.get(), easy);
        active_.clear();
        std::lock_guard lock(mutex_);
        threadEnded_ = true;
        ended_.notify_all();
    }

    void start(std::unique_ptr<CurlTransfer> transfer) {
        if (startupError_) {
            transfer->fail(*startupError_);
            return;
        }
        if (auto error = transfer->prepare()) {
            transfer->fail(*error);
            return;
        }
        const CURLMcode added = curl_multi_add_handle(multi_.get(), transfer->easy());
        if (added != CURLM_OK) {
            URLError error = urlErrorFor(CURLE_FAILED_INIT);
            error.localizedDescription += std::string(" ") + curl_multi_strerror(added);
            transfer->fail(error);
            return;
        }
        CURL* easy = transfer->easy();
        active_.emplace(easy, std::move(transfer));
    }

    void finishDone() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            (void)curl_multi_remove_handle(multi_.get(), easy);
            auto found = active_.find(easy);
            if (found == active_.end()) continue;
            std::unique_ptr<CurlTransfer> transfer = std::move(found->second);
            active_.erase(found);
            transfer->complete(result);
        }
    }

    std::optional<URLError> startupError_;
    std::unique_ptr<CURLM, CurlMultiDeleter> multi_;

    std::mutex mutex_;
    std::condition_variable wakeup_;  // only without a multi handle
    std::condition_variable ended_;
    bool stopping_ = false;
    bool threadEnded_ = false;
    std::vector<std::unique_ptr<CurlTransfer>> pending_;

    // Session thread only.
    std::map<CURL*, std::unique_ptr<CurlTransfer>> active_;
    std::thread thread_;
};

class CurlDataTask final : public URLSessionDataTask {
public:
    CurlDataTask(CurlSession& session, URLRequest request, DataTaskHandler handler)
        : session_(session), request_(std::move(request)), handler_(std::move(handler)) {}

    void resume() override {
        std::lock_guard lock(mutex_);
        if (resumed_) return;  // one exchange per task
        resumed_ = true;
        session_.enqueue(std::make_unique<CurlTransfer>(std::move(request_), std::move(handler_)));
    }

private:
    CurlSession& session_;
    std::mutex mutex_;
    bool resumed_ = false;
    URLRequest request_;
    DataTaskHandler handler_;
};

std::shared_ptr<URLSessionDataTask> CurlSession::dataTaskWithRequest(URLRequest request,
                                                                     DataTaskHandler handler) {
    return std::make_shared<CurlDataTask>(*this, std::move(request), std::move(handler));
}

// Set once the shared session exists, so that ending the program does not
// make one only to stop it.
std::atomic<CurlSession*> madeSession{nullptr};

}  // namespace

URLSession& URLSession::sharedSession() {
    static CurlSession& session = []() -> CurlSession& {
        auto* made = new CurlSession;
        madeSession.store(made);
        return *made;
    }();
    return session;
}

bool URLSession::invalidateSharedSession(std::chrono::milliseconds wait) {
    CurlSession* session = madeSession.load();
    return session == nullptr || session->stop(wait);
}

}  // namespace platform
