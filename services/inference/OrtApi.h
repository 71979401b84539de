#pragma once
// The few entries of ONNX Runtime's C function table (interface version 23) that the wrapper
// calls. The runtime ships no headers for this platform, so the types are declared here: every
// handle is opaque, every enum is a 4-byte int, and each entry sits at a fixed position of the
// table that does not change between releases.
#include <cstddef>
#include <cstdint>

extern "C" {
struct OrtStatus;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtRunOptions;
struct OrtValue;
struct OrtMemoryInfo;
struct OrtAllocator;
struct OrtTensorTypeAndShapeInfo;
}

namespace dobrelant::services::ort {

inline constexpr std::uint32_t apiVersion = 23;

enum ErrorCode : int { ok = 0, fail = 1, invalidArgument = 2, noSuchFile = 3, noModel = 4, engineError = 5,
                       runtimeException = 6, invalidProtobuf = 7, modelLoaded = 8, notImplemented = 9,
                       invalidGraph = 10, epFail = 11 };
enum LoggingLevel : int { verbose = 0, info = 1, warning = 2, error = 3, fatal = 4 };
enum GraphOptimizationLevel : int { disableAll = 0 };
enum AllocatorType : int { deviceAllocator = 0 };
enum MemType : int { memTypeDefault = 0 };
enum ElementType : int { elementFloat = 1, elementUint8 = 2, elementInt8 = 3, elementUint16 = 4, elementInt16 = 5,
                         elementInt32 = 6, elementInt64 = 7, elementString = 8, elementBool = 9,
                         elementFloat16 = 10, elementDouble = 11 };

extern "C" {
using GetApiFn = const void* (*)(std::uint32_t version);
using GetVersionStringFn = const char* (*)();
struct ApiBase {
  GetApiFn GetApi;
  GetVersionStringFn GetVersionString;
};
using GetApiBaseFn = const ApiBase* (*)();

using GetErrorCodeFn = ErrorCode (*)(const OrtStatus*);
using GetErrorMessageFn = const char* (*)(const OrtStatus*);
using CreateEnvFn = OrtStatus* (*)(LoggingLevel, const char* logId, OrtEnv** out);
using CreateSessionFn = OrtStatus* (*)(const OrtEnv*, const char* modelPath, const OrtSessionOptions*,
                                       OrtSession** out);
using CreateSessionFromArrayFn = OrtStatus* (*)(const OrtEnv*, const void* data, std::size_t length,
                                                const OrtSessionOptions*, OrtSession** out);
using RunFn = OrtStatus* (*)(OrtSession*, const OrtRunOptions*, const char* const* inputNames,
                             const OrtValue* const* inputs, std::size_t inputCount,
                             const char* const* outputNames, std::size_t outputCount, OrtValue** outputs);
using CreateSessionOptionsFn = OrtStatus* (*)(OrtSessionOptions** out);
using SetSessionGraphOptimizationLevelFn = OrtStatus* (*)(OrtSessionOptions*, GraphOptimizationLevel);
using SetIntraOpNumThreadsFn = OrtStatus* (*)(OrtSessionOptions*, int);
using SessionGetNameFn = OrtStatus* (*)(const OrtSession*, std::size_t index, OrtAllocator*, char** out);
using CreateTensorWithDataAsOrtValueFn = OrtStatus* (*)(const OrtMemoryInfo*, void* data, std::size_t byteLength,
                                                        const std::int64_t* shape, std::size_t rank,
                                                        ElementType, OrtValue** out);
using IsTensorFn = OrtStatus* (*)(const OrtValue*, int* out);
using GetTensorMutableDataFn = OrtStatus* (*)(OrtValue*, void** out);
using GetTensorElementTypeFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, ElementType* out);
using GetTensorShapeElementCountFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, std::size_t* out);
using GetTensorTypeAndShapeFn = OrtStatus* (*)(const OrtValue*, OrtTensorTypeAndShapeInfo** out);
using CreateCpuMemoryInfoFn = OrtStatus* (*)(AllocatorType, MemType, OrtMemoryInfo** out);
using AllocatorFreeFn = OrtStatus* (*)(OrtAllocator*, void* pointer);
using GetAllocatorWithDefaultOptionsFn = OrtStatus* (*)(OrtAllocator** out);
using ReleaseEnvFn = void (*)(OrtEnv*);
using ReleaseStatusFn = void (*)(OrtStatus*);
using ReleaseMemoryInfoFn = void (*)(OrtMemoryInfo*);
using ReleaseSessionFn = void (*)(OrtSession*);
using ReleaseValueFn = void (*)(OrtValue*);
using ReleaseTensorTypeAndShapeInfoFn = void (*)(OrtTensorTypeAndShapeInfo*);
using ReleaseSessionOptionsFn = void (*)(OrtSessionOptions*);
}

// The entries, bound from the runtime's table by position.
struct Api {
  GetErrorCodeFn GetErrorCode;                                    // 1
  GetErrorMessageFn GetErrorMessage;                              // 2
  CreateEnvFn CreateEnv;                                          // 3
  CreateSessionFn CreateSession;                                  // 7
  CreateSessionFromArrayFn CreateSessionFromArray;                // 8
  RunFn Run;                                                      // 9
  CreateSessionOptionsFn CreateSessionOptions;                    // 10
  SetSessionGraphOptimizationLevelFn SetSessionGraphOptimizationLevel;  // 23
  SetIntraOpNumThreadsFn SetIntraOpNumThreads;                    // 24
  SessionGetNameFn SessionGetInputName;                           // 36
  SessionGetNameFn SessionGetOutputName;                          // 37
  CreateTensorWithDataAsOrtValueFn CreateTensorWithDataAsOrtValue;  // 49
  IsTensorFn IsTensor;                                            // 50
  GetTensorMutableDataFn GetTensorMutableData;                    // 51
  GetTensorElementTypeFn GetTensorElementType;                    // 60
  GetTensorShapeElementCountFn GetTensorShapeElementCount;        // 64
  GetTensorTypeAndShapeFn GetTensorTypeAndShape;                  // 65
  CreateCpuMemoryInfoFn CreateCpuMemoryInfo;                      // 69
  AllocatorFreeFn AllocatorFree;                                  // 76
  GetAllocatorWithDefaultOptionsFn GetAllocatorWithDefaultOptions;  // 78
  ReleaseEnvFn ReleaseEnv;                                        // 92
  ReleaseStatusFn ReleaseStatus;                                  // 93
  ReleaseMemoryInfoFn ReleaseMemoryInfo;                          // 94
  ReleaseSessionFn ReleaseSession;                                // 95
  ReleaseValueFn ReleaseValue;                                    // 96
  ReleaseTensorTypeAndShapeInfoFn ReleaseTensorTypeAndShapeInfo;  // 99
  ReleaseSessionOptionsFn ReleaseSessionOptions;                  // 100
};

}  // namespace dobrelant::services::ort
