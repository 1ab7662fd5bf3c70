# The Android package of the app, made by Qt for Android's androiddeployqt. Not built on the
# development machines (no Android SDK, NDK or Qt for Android there); configured with Qt's
# toolchain file, e.g.
#   qt-cmake -S . -B build/android -DANDROID_ABI=arm64-v8a -DZORVEL_ANDROID_OPENSSL_ROOT=<dir>
# and packaged with `cmake --build build/android --target zorvel_make_apk`.
#
# OpenSSL: Qt Network on Android loads libssl and libcrypto at run time and the system ships
# none it may use, so the package carries its own build of OpenSSL 3 (the libraries built per
# ABI with Android's NDK, named libcrypto_3.so and libssl_3.so as Qt looks them up). The folder
# holding them per ABI is ZORVEL_ANDROID_OPENSSL_ROOT; without it the app could not reach the
# school server over TLS, so configuring fails instead of making such a package.

set(ZORVEL_ANDROID_OPENSSL_ROOT "" CACHE PATH
  "Folder with <ABI>/libcrypto_3.so and <ABI>/libssl_3.so, built for Android")
set(ZORVEL_ANDROID_MIN_SDK 26 CACHE STRING "Lowest Android API level the package installs on")
set(ZORVEL_ANDROID_TARGET_SDK 34 CACHE STRING "Android API level the package targets")

if(NOT ZORVEL_ANDROID_OPENSSL_ROOT)
  message(FATAL_ERROR "The Android package needs ZORVEL_ANDROID_OPENSSL_ROOT (see cmake/ZorvelAndroid.cmake)")
endif()
set(openssl_libs
  "${ZORVEL_ANDROID_OPENSSL_ROOT}/${ANDROID_ABI}/libcrypto_3.so"
  "${ZORVEL_ANDROID_OPENSSL_ROOT}/${ANDROID_ABI}/libssl_3.so")
foreach(lib IN LISTS openssl_libs)
  if(NOT EXISTS "${lib}")
    message(FATAL_ERROR "Missing ${lib}")
  endif()
endforeach()

# A release's version code must grow with every upload: major, minor and patch, two digits each.
math(EXPR zorvel_version_code
  "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")

set_target_properties(zorvel PROPERTIES
  # android/ holds the manifest (and the Java sides of the push and advertising bridges).
  QT_ANDROID_PACKAGE_SOURCE_DIR "${PROJECT_SOURCE_DIR}/android"
  QT_ANDROID_MIN_SDK_VERSION ${ZORVEL_ANDROID_MIN_SDK}
  QT_ANDROID_TARGET_SDK_VERSION ${ZORVEL_ANDROID_TARGET_SDK}
  QT_ANDROID_VERSION_CODE ${zorvel_version_code}
  QT_ANDROID_VERSION_NAME "${PROJECT_VERSION}"
  QT_ANDROID_EXTRA_LIBS "${openssl_libs}")
