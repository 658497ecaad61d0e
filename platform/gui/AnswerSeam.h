#pragma once

#include <deque>
#include <optional>
#include <utility>

namespace tarnel {

// The queue behind a dialog's test seam: while intercepting, each use of the dialog
// takes the next answer given in advance instead of showing anything.
template <typename TAnswer> class TAnswerSeam {
public:
    bool Intercepting() const { return FIntercepting; }
    void Intercept(bool on) {
        FIntercepting = on;
        if (!on)
            FAnswers.clear();
    }
    void Push(TAnswer answer) {
        FIntercepting = true;
        FAnswers.push_back(std::move(answer));
    }
    // The next answer, or none when the queue has run dry.
    std::optional<TAnswer> Take() {
        if (FAnswers.empty())
            return std::nullopt;
        std::optional<TAnswer> answer(std::move(FAnswers.front()));
        FAnswers.pop_front();
        return answer;
    }
    std::size_t Pending() const { return FAnswers.size(); }

private:
    bool FIntercepting = false;
    std::deque<TAnswer> FAnswers;
};

} // namespace tarnel
