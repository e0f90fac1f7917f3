// The CPU executor. Threads hand the graph over with two atomics: n_active counts the threads
// still working on the current node, node_n is the node they work on. The thread that brings
// n_active to zero finishes that node (its FINALIZE phase), runs the next node's INIT phase and
// every following single-task node itself, then re-arms n_active and publishes the next
// multi-task node in node_n; the others wait until node_n changes. Every write a thread makes to
// tensor data or the work buffer therefore happens before its decrement of n_active, which
// happens before the hand-over the next readers load.
//
// A waiting thread yields the processor between reads of node_n, as long as a hand-over usually
// takes, then sleeps on node_n until the publishing thread wakes it. Spinning alone kept every
// worker's core busy through the single-task runs; on a loaded machine (load 17 on 8 cores, a
// chain of 200 small ADD nodes on 4 threads, three rounds taken in turn) it took 39 to 171 us
// per hand-over, the sleep after 256 yields 31 to 44 us with a third of the processor time, and
// after 4096 yields 50 to 135 us. Which thread runs which node and phase is the same either way.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-graph.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

constexpr int spinsBeforeSleep = 256;

struct ComputeState
{
    ComputeState(ggml_cgraph* graph, const ggml_cplan* plan, ggml_graph_node_fn function)
        : cgraph(graph), cplan(plan), compute(function), n_threads(plan->n_threads), n_active(plan->n_threads), node_n(-1)
    {
    }

    ggml_cgraph* cgraph;
    const ggml_cplan* cplan;
    ggml_graph_node_fn compute;
    int n_threads;
    std::atomic<int> n_active;
    std::atomic<int> node_n;

    // The first failure of a kernel on any thread, thrown again on the calling thread (the
    // throwing assertion mode; in the aborting mode the process ends where the check fails).
    std::atomic<bool> failed{ false };
    std::mutex failureLock;
    std::exception_ptr failure;

    void run(ggml_task_type phase, int node, int ith)
    {
        if (failed.load(std::memory_order_relaxed))
            return;
        const ggml_compute_params params{ phase, ith, cplan->n_tasks[node], cplan->work_size, cplan->work_data };
        try
        {
            compute(&params, cgraph->nodes[node]);
        }
        catch (...)
        {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed.store(true);
        }
    }

    /** The serial work of the last thread to finish node last: returns the next node that
        needs all its tasks, or n_nodes at the end (or after a failure). */
    int finishAndAdvance(int last)
    {
        if (last >= 0)
        {
            if (ggml_op_has_finalize_phase(cgraph->nodes[last]->op))
                run(GGML_TASK_FINALIZE, last, 0);
            ++cgraph->nodes[last]->perf_runs;
        }
        while (++last < cgraph->n_nodes && !failed.load())
        {
            ggml_tensor* node = cgraph->nodes[last];
            if (ggml_op_has_init_phase(node->op))
                run(GGML_TASK_INIT, last, 0);
            if (cplan->n_tasks[last] != 1)
                break;
            run(GGML_TASK_COMPUTE, last, 0);
            if (ggml_op_has_finalize_phase(node->op))
                run(GGML_TASK_FINALIZE, last, 0);
            ++node->perf_runs;
        }
        return failed.load() ? cgraph->n_nodes : last;
    }

    /** The next value of node_n after last. */
    int awaitHandOver(int last)
    {
        int next;
        for (int spins = 0; (next = node_n.load()) == last; ++spins)
        {
            if (spins < spinsBeforeSleep)
                std::this_thread::yield();
            else
                node_n.wait(last);
        }
        return next;
    }

    void work(int ith)
    {
        int last = -1;
        while (true)
        {
            if (n_active.fetch_sub(1) == 1)
            {
                last = finishAndAdvance(last);
                n_active.store(n_threads);
                node_n.store(last);
                node_n.notify_all();
            }
            else
                last = awaitHandOver(last);
            if (last >= cgraph->n_nodes)
                return;
            if (ith < cplan->n_tasks[last])
                run(GGML_TASK_COMPUTE, last, ith);
        }
    }
};

} // namespace

int ggml_graph_compute_with(ggml_cgraph* cgraph, ggml_cplan* cplan, ggml_graph_node_fn compute)
{
    GGML_ASSERT(cplan);
    GGML_ASSERT(cplan->n_threads > 0);
    if (cplan->work_size > 0)
        GGML_ASSERT(cplan->work_data);
    for (int i = 0; i < cgraph->n_nodes; ++i)
        if (cgraph->nodes[i]->op != GGML_OP_NONE)
            GGML_ASSERT(cplan->n_tasks[i] > 0);

    ComputeState state(cgraph, cplan, compute);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(state.n_threads - 1));
    bool started = true;
    try
    {
        for (int ith = 1; ith < state.n_threads; ++ith)
            workers.emplace_back([&state, ith] { state.work(ith); });
    }
    catch (const std::system_error&)
    {
        // The started workers wait for the first hand-over, which cannot come without the
        // missing one: hand them the end instead, waking those already asleep on node_n (a
        // store alone would leave them sleeping and the join below waiting for ever).
        started = false;
        state.node_n.store(cgraph->n_nodes);
        state.node_n.notify_all();
    }
    if (started)
        state.work(0);

    bool joined = true;
    for (std::thread& worker : workers)
    {
        try
        {
            worker.join();
        }
        catch (const std::system_error&)
        {
            joined = false;
        }
    }
    const int rc = started && joined ? 0 : 1;
    GGML_ASSERT(rc == 0);
    if (state.failure)
        std::rethrow_exception(state.failure);
    ++cgraph->perf_runs;
    return 0;
}

int ggml_graph_compute(ggml_cgraph* cgraph, ggml_cplan* cplan) { return ggml_graph_compute_with(cgraph, cplan, ggml_compute_forward); }
