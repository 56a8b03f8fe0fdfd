# tessaloom-extract with LibreOffice, as one shard's worker on a cluster (the README's
# Kubernetes example). scripts/build-image.sh builds it from the package scripts/package.sh
# makes; by default on the usual Debian 12 base image.
ARG BASE=docker.io/library/debian:12
FROM ${BASE}

ENV DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8
COPY tessaloom_*.deb /tmp/
RUN apt-get update \
    && apt-get install -y --no-install-recommends /tmp/tessaloom_*.deb \
    && rm -rf /var/lib/apt/lists/* /tmp/tessaloom_*.deb \
    && useradd --create-home --uid 10001 --user-group --shell /usr/sbin/nologin tessaloom

# LibreOffice keeps its private profile under the home folder: the user's own, never root's.
USER tessaloom
ENV HOME=/home/tessaloom
WORKDIR /home/tessaloom
ENTRYPOINT ["tessaloom-extract"]
CMD ["--help"]
