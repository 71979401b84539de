#include "services/faces/HumanFaceHelper.h"

#include <functional>
#include <new>
#include <stdexcept>

#include "platform/foundation/Console.h"
#include "services/assets/AssetsHandler.h"
#include "services/faces/FaceDataStore.h"
#include "services/faces/FaceDescription.h"
#include "services/faces/FaceDetection.h"
#include "services/faces/FaceImageOps.h"
#include "services/faces/FaceMatching.h"
#include "services/faces/MtcnnFaceDetector.h"

namespace dobrelant::services {
namespace {

constexpr const char* kEmbeddingModel = "Norvelta_MTH_w600k_mbf_float16";
constexpr const char* kGenderModel = "Norvelta_GEN_NONQ";

// The decrypted model, in memory only. Nothing touches the disk, so services starting at the same
// time, in one process or in several, cannot disturb each other, and no decrypted model is ever left
// in a folder that other programs can read.
std::vector<std::uint8_t> loadModel(const std::string& model) {
  auto loaded = AssetsHandler::loadAsset(model + ".norvelta");
  auto* bytes = std::get_if<std::vector<std::uint8_t>>(&loaded);
  if (!bytes) {
    throw FaceHelperException(FaceHelperException::MODEL_FILE_ERROR, "Failed to load " + model + " file");
  }
  return std::move(*bytes);
}

using ModelCheck = std::function<std::optional<std::string>(const tflite::Interpreter&)>;

// An interpreter on the model, refused when it cannot run or does not have the shapes the service
// feeds and reads.
std::unique_ptr<tflite::Interpreter> openInterpreter(const std::vector<std::uint8_t>& bytes, const std::string& model,
                                                     const ModelCheck& check) {
  std::string error;
  try {
    auto interpreter = tflite::Interpreter::fromBuffer(std::as_bytes(std::span(bytes)), &error);
    if (interpreter && interpreter->allocateTensors(&error)) {
      const auto mismatch = check(*interpreter);
      if (!mismatch) return interpreter;
      error = *mismatch;
    }
  } catch (const std::bad_alloc&) {
    error = "not enough memory";  // a model that plans more than the process may have fails the start
  }
  throw FaceHelperException(FaceHelperException::INITIALIZATION_ERROR,
                            "Error initializing " + model + " interpreter: " + error);
}

void post(std::shared_ptr<ResponseCallback> callback, faces::FaceAnswer answer) {
  dispatch::Queue::main().async([callback = std::move(callback), answer = std::move(answer)] {
    if (!callback) return;
    if (answer.completed) {
      callback->onCompleted(answer.json);
    } else {
      callback->onFailed(answer.json);
    }
  });
}

}  // namespace

// The detector and the two interpreters. Detections keep it alive until their answers are made;
// the interpreters are only used on the main queue, one face after the other.
struct HumanFaceHelper::Engine {
  std::shared_ptr<vision::FaceDetector> faceDetector;
  std::unique_ptr<tflite::Interpreter> tfLiteEmbeddingModel;
  std::unique_ptr<tflite::Interpreter> tfLiteGenderAgeModel;

  std::optional<faces::FaceTraits> describe(const graphics::Image& aligned, const vision::DetectedFace& face) {
    std::optional<std::vector<double>> embedding;
    try {
      embedding = faces::extractEmbedding(*tfLiteEmbeddingModel, aligned, static_cast<int>(MODEL_INPUT_SIZE));
    } catch (const FaceHelperException&) {
      return std::nullopt;  // the run's failure is already on the console
    }
    if (!embedding) {
      foundation::consoleLine("Face left out: its image cannot be prepared for the embedding model");
      return std::nullopt;
    }
    auto landmarks = faces::computeLandmarkVector(face);
    if (!landmarks) {
      foundation::consoleLine("Face left out: it lacks a landmark or its frame has no area");
      return std::nullopt;
    }
    auto gender = faces::detectGender(*tfLiteGenderAgeModel, aligned);
    if (!gender) return std::nullopt;
    return faces::FaceTraits{std::move(*embedding), std::move(*landmarks), gender->gender, gender->age};
  }
};

HumanFaceHelper::HumanFaceHelper(std::filesystem::path mainBundle, std::shared_ptr<InitializationCallback> callback)
    : mainBundle_(std::move(mainBundle)),
      initDelegate_(std::move(callback)),
      engine_(std::make_shared<Engine>()),
      counterQueue_(dispatch::Queue::makeConcurrent("HFH_documentIdCounterQueue")) {
  try {
    initializeModels();
  } catch (const FaceHelperException& error) {
    if (initDelegate_) {
      dispatch::Queue::main().async([delegate = initDelegate_, error] { delegate->onInitializationFailure(error); });
    }
    throw;
  }
  if (initDelegate_) {
    dispatch::Queue::main().async([delegate = initDelegate_] { delegate->onInitializationSuccess(); });
  }
}

HumanFaceHelper::~HumanFaceHelper() = default;

void HumanFaceHelper::initializeModels() {
  vision::FaceDetectorOptions options;
  options.performanceMode = vision::FaceDetectorOptions::PerformanceMode::accurate;
  options.allLandmarks = true;
  options.allClassifications = true;
  options.minFaceSize = 0.05;
  auto detector = faces::MtcnnFaceDetector::make(options);
  // Its networks are read now, as the two models are below: a detector that cannot run would
  // otherwise start a service whose every detection fails.
  foundation::PlatformError detectorError;
  if (!detector->loadNetworks(detectorError)) {
    throw FaceHelperException(FaceHelperException::INITIALIZATION_ERROR,
                              "Error initializing face detector: " + detectorError.description);
  }
  engine_->faceDetector = std::move(detector);
  foundation::consoleLine("Face detector initialized");

  // Both assets are opened before either interpreter, so a missing asset is reported as such even
  // when the other model is broken.
  const auto embeddingModel = loadModel(kEmbeddingModel);
  const auto genderModel = loadModel(kGenderModel);
  engine_->tfLiteEmbeddingModel = openInterpreter(embeddingModel, kEmbeddingModel, [](const auto& model) {
    return faces::embeddingModelMismatch(model, static_cast<int>(MODEL_INPUT_SIZE));
  });
  engine_->tfLiteGenderAgeModel = openInterpreter(genderModel, kGenderModel, faces::genderModelMismatch);
}

std::unique_ptr<HumanFaceHelper> HumanFaceHelper::initWithMainBundle(std::filesystem::path mainBundle,
                                                                    std::shared_ptr<InitializationCallback> callback,
                                                                    std::optional<FaceHelperException>* error) {
  try {
    return std::make_unique<HumanFaceHelper>(std::move(mainBundle), std::move(callback));
  } catch (const FaceHelperException& raised) {
    if (error) *error = raised;
    return nullptr;
  }
}

std::int64_t HumanFaceHelper::nextDocumentId() {
  std::int64_t issued = 0;
  counterQueue_->syncBarrier([&] { issued = ++documentIdCounter_; });
  return issued;
}

void HumanFaceHelper::DetectHumanFaces(const graphics::Image& inputImage, std::int64_t rotationDegree,
                                       std::shared_ptr<ResponseCallback> callback) {
  const graphics::Image turned = faces::rotateImageByDegrees(inputImage, static_cast<double>(rotationDegree));
  detect(nextDocumentId(), turned, std::move(callback));
}

void HumanFaceHelper::DetectHumanFaces(const graphics::Image& inputImage, std::shared_ptr<ResponseCallback> callback) {
  detect(nextDocumentId(), inputImage, std::move(callback));
}

void HumanFaceHelper::DetectHumanFaces(std::int64_t documentId, const graphics::Image& inputImage,
                                       std::shared_ptr<ResponseCallback> callback) {
  detect(documentId, inputImage, std::move(callback));
}

void HumanFaceHelper::detect(std::int64_t documentId, const graphics::Image& inputImage,
                             std::shared_ptr<ResponseCallback> callback) {
  const graphics::Image upright = faces::normalizeOrientation(inputImage);
  engine_->faceDetector->process(
      upright, [engine = engine_, inputImage, documentId, callback = std::move(callback)](
                   std::optional<std::vector<vision::DetectedFace>> found,
                   std::optional<foundation::PlatformError> error) mutable {
        const auto describe = [&engine](const graphics::Image& aligned, const vision::DetectedFace& face) {
          return engine->describe(aligned, face);
        };
        post(std::move(callback), faces::handleDetectedFaces(found, error, inputImage, documentId, describe,
                                                             faces::faceDataStore()));
      });
}

void HumanFaceHelper::MatchHumanFaces(std::int64_t firstDocumentId, std::int64_t firstDocumentFaceIndex,
                                      std::int64_t secondDocumentId, std::int64_t secondDocumentFaceIndex,
                                      std::shared_ptr<ResponseCallback> callback) {
  dispatch::Queue::global(dispatch::QoS::background)
      .async([=, callback = std::move(callback)]() mutable {
        post(std::move(callback), faces::matchFaces(faces::faceDataStore(), firstDocumentId, firstDocumentFaceIndex,
                                                    secondDocumentId, secondDocumentFaceIndex, TAG));
      });
}

void HumanFaceHelper::DetectHumanFacesWithInputImage(const graphics::Image& inputImage, std::int64_t rotationDegree,
                                                     std::shared_ptr<ResponseCallback> callback) {
  DetectHumanFaces(inputImage, rotationDegree, std::move(callback));
}

void HumanFaceHelper::DetectHumanFacesWithInputImage(const graphics::Image& inputImage,
                                                     std::shared_ptr<ResponseCallback> callback) {
  DetectHumanFaces(inputImage, std::move(callback));
}

void HumanFaceHelper::DetectHumanFacesWithDocumentId(std::int64_t documentId, const graphics::Image& inputImage,
                                                     std::shared_ptr<ResponseCallback> callback) {
  DetectHumanFaces(documentId, inputImage, std::move(callback));
}

void HumanFaceHelper::MatchHumanFacesWithFirstDocumentId(std::int64_t firstDocumentId,
                                                         std::int64_t firstDocumentFaceIndex,
                                                         std::int64_t secondDocumentId,
                                                         std::int64_t secondDocumentFaceIndex,
                                                         std::shared_ptr<ResponseCallback> callback) {
  MatchHumanFaces(firstDocumentId, firstDocumentFaceIndex, secondDocumentId, secondDocumentFaceIndex,
                  std::move(callback));
}

}  // namespace dobrelant::services
